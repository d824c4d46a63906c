#include "gui/dialogs/HeadlineSourcesDlg.h"
#include "gui/platform/TextCodec.h"

#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include "core/storage/TableOps.h"
#include "gui/app/GuiServices.h"
#include "gui/dialogs/DialogSupport.h"
#include "gui/dialogs/HeadlineSourceEditDlg.h"
#include "gui/platform/TextCodec.h"
#include "gui/views/Background.h"
#include "ui_HeadlineSourcesDlg.h"

namespace {
const char* const kSettingsSection = "Settings";
const char* const kContactValue = "Contact";

// The contact goes into a request header: no line breaks or other control characters.
QString CleanContact(const QString& text)
{
    QString clean;
    for (QChar c : text) {
        if (!c.isNull() && c.category() != QChar::Other_Control && c.category() != QChar::Other_Format) {
            clean.append(c);
        }
    }
    return clean.trimmed();
}

QString IntervalText(int seconds)
{
    return seconds > 0 ? QString("at most one request per symbol every %1 s").arg(seconds)
                       : QString("requests spaced by the host's rule");
}
} // namespace

CHeadlineSourcesDlg::CHeadlineSourcesDlg(CGuiServices& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_ui(std::make_unique<Ui::CHeadlineSourcesDlg>()),
      m_sources(LoadHeadlineSources(services.db))
{
    m_ui->setupUi(this);
    m_ui->contactEdit->setText(DecodeStoredText(m_services.profile.GetString(kSettingsSection, kContactValue, "")));

    connect(m_ui->sourceList, &QListWidget::itemChanged, this, &CHeadlineSourcesDlg::OnItemChanged);
    connect(m_ui->sourceList, &QListWidget::currentRowChanged, this, &CHeadlineSourcesDlg::ShowDetail);
    connect(m_ui->sourceList, &QListWidget::itemDoubleClicked, this, &CHeadlineSourcesDlg::OnEdit);
    connect(m_ui->addButton, &QPushButton::clicked, this, &CHeadlineSourcesDlg::OnAdd);
    connect(m_ui->editButton, &QPushButton::clicked, this, &CHeadlineSourcesDlg::OnEdit);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &CHeadlineSourcesDlg::OnRemove);
    m_ui->tryGroup->hide();
    connect(m_ui->okButton, &QPushButton::clicked, this, &CHeadlineSourcesDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CHeadlineSourcesDlg::reject);

    FillList(m_sources.empty() ? -1 : 0);
    // Not fixed: a long address or error text wraps onto more lines.
    resize(size().expandedTo(minimumSizeHint()));
}

CHeadlineSourcesDlg::~CHeadlineSourcesDlg() = default;

void CHeadlineSourcesDlg::FillList(int current)
{
    QSignalBlocker blocker(m_ui->sourceList);
    m_ui->sourceList->clear();
    for (const CHeadlineSource& source : m_sources) {
        auto* item = new QListWidgetItem(DecodeStoredText(source.name), m_ui->sourceList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(source.enabled ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(DecodeStoredText(source.urlTemplate));
    }
    m_ui->sourceList->setCurrentRow(current);
    blocker.unblock();
    ShowDetail();
}

void CHeadlineSourcesDlg::ShowDetail()
{
    const int row = m_ui->sourceList->currentRow();
    const bool chosen = row >= 0 && row < static_cast<int>(m_sources.size());
    m_ui->editButton->setEnabled(chosen);
    m_ui->removeButton->setEnabled(chosen);
    if (!chosen) {
        m_ui->detailLabel->clear();
        return;
    }
    const CHeadlineSource& source = m_sources[static_cast<std::size_t>(row)];
    m_ui->detailLabel->setText(QString("%1, %2\n%3")
                                   .arg(SourceKindText(source.kind), IntervalText(source.minIntervalSeconds),
                                        DecodeStoredText(source.urlTemplate)));
}

void CHeadlineSourcesDlg::OnItemChanged(QListWidgetItem* item)
{
    const int row = m_ui->sourceList->row(item);
    if (row >= 0 && row < static_cast<int>(m_sources.size())) {
        m_sources[static_cast<std::size_t>(row)].enabled = item->checkState() == Qt::Checked;
    }
}

void CHeadlineSourcesDlg::OnAdd()
{
    CHeadlineSource fresh;
    fresh.urlTemplate = "https://";
    fresh.kind = ESourceKind::Detect;
    fresh.enabled = true;
    CHeadlineSourceEditDlg edit(fresh, this);
    if (edit.exec() != QDialog::Accepted) {
        return;
    }
    m_sources.push_back(edit.Source());
    FillList(static_cast<int>(m_sources.size()) - 1);
}

void CHeadlineSourcesDlg::OnEdit()
{
    const int row = m_ui->sourceList->currentRow();
    if (row < 0 || row >= static_cast<int>(m_sources.size())) {
        return;
    }
    CHeadlineSourceEditDlg edit(m_sources[static_cast<std::size_t>(row)], this);
    if (edit.exec() != QDialog::Accepted) {
        return;
    }
    m_sources[static_cast<std::size_t>(row)] = edit.Source();
    FillList(row);
}

void CHeadlineSourcesDlg::OnRemove()
{
    const int row = m_ui->sourceList->currentRow();
    if (row < 0 || row >= static_cast<int>(m_sources.size())) {
        return;
    }
    m_sources.erase(m_sources.begin() + row);
    FillList(std::min(row, static_cast<int>(m_sources.size()) - 1));
}

void CHeadlineSourcesDlg::accept()
{
    if (!SaveHeadlineSources(m_services.db, m_sources)) {
        m_services.prompter.Message("The headline sources could not be saved.", EPromptIcon::Exclamation);
        return;
    }
    const std::string contact = EncodeStoredText(CleanContact(m_ui->contactEdit->text()));
    m_services.profile.SetString(kSettingsSection, kContactValue, contact);
    QDialog::accept();
}

void CHeadlineSourcesDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintTiledBackground(this, painter);
}

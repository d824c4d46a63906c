/*
 * Edits the stored news sources with no pending state: an add or a remove goes straight to the
 * database, and FillList then rebuilds the whole list from it. Each row pairs the decoded text
 * with the stored bytes, and a removal passes those bytes back. The use choice goes to the profile
 * as soon as it is picked, so closing has nothing left to save.
 */
#include "gui/dialogs/NewsSourceDlg.h"

#include <QCloseEvent>
#include <QPainter>

#include "core/headlines/SourceFilter.h"
#include "core/storage/TableOps.h"
#include "gui/app/GuiServices.h"
#include "gui/dialogs/DialogSupport.h"
#include "gui/platform/TextCodec.h"
#include "gui/views/Background.h"
#include "ui_NewsSourceDlg.h"

CNewsSourceDlg::CNewsSourceDlg(CGuiServices& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_ui(std::make_unique<Ui::CNewsSourceDlg>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    connect(m_ui->addButton, &QPushButton::clicked, this, &CNewsSourceDlg::OnAdd);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &CNewsSourceDlg::OnRemove);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CNewsSourceDlg::accept);

    // Takes effect when the headline job next sets up, as the list itself does.
    m_ui->useCombo->setCurrentIndex(static_cast<int>(ReadSourceUse(m_services.profile)));
    // The combo index is cast straight to ESourceUse, so the form's entries must keep the order of
    // that enum. The activated signal comes from a user's choice only, so the setCurrentIndex
    // above writes nothing back.
    connect(m_ui->useCombo, &QComboBox::activated, this,
            [this](int index) { WriteSourceUse(m_services.profile, static_cast<ESourceUse>(index)); });

    FillList();
    setFixedSize(size().expandedTo(minimumSizeHint()));
}

CNewsSourceDlg::~CNewsSourceDlg() = default;

void CNewsSourceDlg::FillList()
{
    m_ui->sourceList->clear();
    for (const std::string& source : FillNewsSourceList(m_services.db)) {
        InsertSorted(m_ui->sourceList, MakeDbItem(DecodeStoredText(source), source));
    }
}

void CNewsSourceDlg::OnAdd()
{
    // The cut counts characters before encoding: of 70 typed, the first 63 are stored.
    const QString source = m_ui->sourceEdit->text().left(kSourceLength);
    if (source.isEmpty()) {
        return;
    }
    AddNewsSource(m_services.db, EncodeStoredText(source));
    FillList();
}

void CNewsSourceDlg::OnRemove()
{
    const QList<QListWidgetItem*> selected = m_ui->sourceList->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    DeleteNewsSource(m_services.db, ItemBytes(selected.front()));
    FillList();
}

void CNewsSourceDlg::reject()
{
    OnAdd();
}

// The window manager's close still closes: the dialog has no close box, but a desktop may offer one anyway.
void CNewsSourceDlg::closeEvent(QCloseEvent* event)
{
    // QDialog's own closeEvent would call reject, which here adds a source and leaves the dialog
    // open; done ends it directly.
    done(QDialog::Rejected);
    event->accept();
}

void CNewsSourceDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintTiledBackground(this, painter);
}

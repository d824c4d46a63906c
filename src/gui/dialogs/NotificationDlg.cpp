#include "gui/dialogs/NotificationDlg.h"

#include <QPainter>
#include <QPalette>

#include "gui/app/GuiServices.h"
#include "gui/dialogs/DialogSupport.h"
#include "core/headlines/SectorNames.h"
#include "core/storage/TableOps.h"
#include "ui_NotificationDlg.h"
#include "gui/views/Background.h"

namespace {
const char* const kSection = "Notification";
}

CNotificationDlg::CNotificationDlg(CGuiServices& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_ui(std::make_unique<Ui::CNotificationDlg>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // Only the sector box's text field sits on the light grey; the other edits keep their colours.
    QComboBox* sector = m_ui->sectorCombo;
    for (const char* name : kSectorNames) {
        sector->addItem(QString::fromUtf8(name));
    }
    sector->setCompleter(nullptr);
    QPalette grey = sector->lineEdit()->palette();
    grey.setColor(QPalette::Base, QColor(235, 235, 235));
    sector->lineEdit()->setPalette(grey);

    const bool on = m_services.profile.GetInt(kSection, "Notify", 1) != 0;
    (on ? m_ui->onRadio : m_ui->offRadio)->setChecked(true);

    std::string active = m_services.profile.GetString(kSection, "Sector", "");
    if (active.empty()) {
        active = m_services.db.ReadPrefsSector();
    }
    sector->setCurrentIndex(-1);
    sector->setEditText(FromDbText(active));
    LoadPhrases(SectorText());

    // The in-memory interval is the stored one: only this dialog's OK changes it, and it stores it too.
    m_ui->intervalEdit->setRange(kMinInterval, kMaxInterval);
    m_ui->intervalEdit->setValue(m_services.profile.GetInt(kSection, "Delay", 10));
    m_openingInterval = m_ui->intervalEdit->value();

    connect(m_ui->addButton, &QPushButton::clicked, this, &CNotificationDlg::OnAdd);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &CNotificationDlg::OnRemove);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CNotificationDlg::accept);
    // Typing into the box does not reload; only a choice from the list does.
    connect(sector, &QComboBox::activated, this,
            [this](int index) { LoadPhrases(ToDbText(m_ui->sectorCombo->itemText(index).left(kSectorLength))); });
    setFixedSize(size().expandedTo(minimumSizeHint()));
}

CNotificationDlg::~CNotificationDlg() = default;

std::string CNotificationDlg::SectorText() const
{
    return ToDbText(m_ui->sectorCombo->currentText().left(kSectorLength));
}

void CNotificationDlg::LoadPhrases(const std::string& sector)
{
    m_ui->phraseList->clear();
    for (const std::string& phrase : FillPhraseList(m_services.db, sector)) {
        InsertSorted(m_ui->phraseList, MakeDbItem(FromDbText(phrase), phrase));
    }
}

void CNotificationDlg::OnAdd()
{
    const QString phrase = m_ui->phraseEdit->text();
    if (phrase.isEmpty()) {
        return;
    }
    const std::string bytes = ToDbText(phrase);
    InsertSorted(m_ui->phraseList, MakeDbItem(phrase, bytes));
    AddPhrase(m_services.db, SectorText(), bytes);
}

void CNotificationDlg::OnRemove()
{
    const QList<QListWidgetItem*> selected = m_ui->phraseList->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const std::string sector = SectorText();
    DeletePhrase(m_services.db, sector, ItemBytes(selected.front()));
    LoadPhrases(sector);
}

void CNotificationDlg::accept()
{
    const bool on = m_ui->onRadio->isChecked();
    // An emptied edit keeps the interval the dialog opened with.
    const int interval = m_ui->intervalEdit->TypedValue(m_openingInterval);
    m_services.profile.SetInt(kSection, "Notify", on ? 1 : 0);
    m_services.profile.SetInt(kSection, "Delay", interval);
    m_services.profile.SetString(kSection, "Sector", SectorText());
    if (m_services.setAlertSound) {
        m_services.setAlertSound(on, interval);
    }
    QDialog::accept();
}

void CNotificationDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintTiledBackground(this, painter);
}

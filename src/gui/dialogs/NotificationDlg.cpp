/*
 * Edits the headline alert settings and the phrase rules of one sector at a time. The constructor
 * fills the widgets from the profile, with the database as second source for the sector, and
 * connects the signals last. The sector text is the key of the phrase rules: OnAdd, OnRemove and
 * LoadPhrases all work on the rules filed under it. accept gathers the remaining widgets, writes
 * them to the profile and then hands the alert switch and interval to the running program.
 */
#include "gui/dialogs/NotificationDlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPalette>

#include "core/headlines/PhraseMatcher.h"
#include "core/headlines/SectorNames.h"
#include "core/storage/Database.h"
#include "core/storage/TableOps.h"
#include "gui/app/GuiServices.h"
#include "gui/dialogs/DialogSupport.h"
#include "gui/platform/TextCodec.h"
#include "gui/views/Background.h"
#include "ui_NotificationDlg.h"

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
    // An editable combo box completes typed text from its entries by default, which would get in
    // the way of a sector text that only begins like a listed one.
    sector->setCompleter(nullptr);
    QPalette grey = sector->lineEdit()->palette();
    grey.setColor(QPalette::Base, QColor(235, 235, 235));
    sector->lineEdit()->setPalette(grey);

    const bool on = m_services.profile.GetInt(kSection, "Notify", 1) != 0;
    (on ? m_ui->onRadio : m_ui->offRadio)->setChecked(true);

    // The profile's sector comes first; the one in the database serves only while the profile
    // holds none.
    std::string active = m_services.profile.GetString(kSection, "Sector", "");
    if (active.empty()) {
        active = m_services.db.ReadPrefsSector();
    }
    // Adding the entries made the first one current. Dropping the choice also clears the edit
    // field, so the text must be set after this, and it may then be one that no entry has.
    sector->setCurrentIndex(-1);
    sector->setEditText(DecodeStoredText(active));
    // Reads the box back instead of using the loaded text, so the phrases come from the same
    // shortened key that a later add or remove uses.
    LoadPhrases(SectorText());

    // The in-memory interval is the stored one: only this dialog's OK changes it, and it stores it too.
    m_ui->intervalEdit->setRange(kMinInterval, kMaxInterval);
    m_ui->intervalEdit->setValue(m_services.profile.GetInt(kSection, "Delay", 10));
    // Taken from the widget and not from the profile, so the fallback in accept is the number the
    // user saw at opening.
    m_openingInterval = m_ui->intervalEdit->value();

    m_ui->desktopCheck->setChecked(m_services.profile.GetInt(kSection, "Desktop", 1) != 0);
    m_ui->desktopCustomCheck->setChecked(m_services.profile.GetInt(kSection, "DesktopCustom", 0) != 0);
    m_ui->closeToTrayCheck->setChecked(m_services.profile.GetInt(kSection, "CloseToTray", 0) != 0);
    m_ui->phraseErrorLabel->setStyleSheet("color: #b00000;");
    m_ui->phraseErrorLabel->hide();

    connect(m_ui->soundButton, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, "Alert sound", m_ui->soundEdit->text(),
                                                          "Sounds (*.wav *.WAV);;All files (*)");
        // A cancelled chooser returns an empty name, and the sound already entered then stays.
        if (!file.isEmpty()) {
            m_ui->soundEdit->setText(file);
        }
    });
    connect(m_ui->addButton, &QPushButton::clicked, this, &CNotificationDlg::OnAdd);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &CNotificationDlg::OnRemove);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CNotificationDlg::accept);
    // Typing into the box does not reload; only a choice from the list does.
    connect(sector, &QComboBox::activated, this, [this](int index) {
        // Uses the text of the chosen row, cut and encoded just as SectorText does it, so both
        // ways of naming a sector reach the same rules.
        LoadPhrases(EncodeStoredText(m_ui->sectorCombo->itemText(index).left(kSectorLength)));
    });
    setFixedSize(size().expandedTo(minimumSizeHint()));
}

CNotificationDlg::~CNotificationDlg() = default;

std::string CNotificationDlg::SectorText() const
{
    return EncodeStoredText(m_ui->sectorCombo->currentText().left(kSectorLength));
}

void CNotificationDlg::LoadPhrases(const std::string& sector)
{
    m_ui->phraseList->clear();
    for (const CPhraseListItem& item : FillPhraseRuleList(m_services.db, sector)) {
        // The row shows the phrase with its marks but carries the bare phrase bytes, which
        // OnRemove needs to find the rule in the table.
        InsertSorted(m_ui->phraseList, MakeDbItem(Shown(item), item.phrase));
    }
}

// Builds the row text from the marks that apply. The phrase "merger" with match case on and the
// sound file /sounds/bell.wav gives "merger   [case, sound bell.wav]"; with no option and no sound
// it is just "merger". The folder of the sound is left out.
QString CNotificationDlg::Shown(const CPhraseListItem& item)
{
    // The options after the phrase, so the list still sorts by the phrase.
    QStringList marks;
    if (item.options.matchCase) {
        marks << "case";
    }
    if (item.options.wholeWord) {
        marks << "word";
    }
    if (item.options.regex) {
        marks << "regex";
    }
    if (!item.sound.empty()) {
        marks << "sound " + QFileInfo(DecodeStoredText(item.sound)).fileName();
    }
    const QString phrase = DecodeStoredText(item.phrase);
    return marks.isEmpty() ? phrase : phrase + "   [" + marks.join(", ") + "]";
}

// Works in three steps, and a failure ends it with the reason in the error label: check the
// phrase, store it, list it. The edits keep their contents in each case, so the user can correct
// the phrase or add a similar one.
void CNotificationDlg::OnAdd()
{
    const QString phrase = m_ui->phraseEdit->text();
    if (phrase.isEmpty()) {
        return;
    }
    CPhraseListItem item;
    item.phrase = EncodeStoredText(phrase);
    item.options.matchCase = m_ui->matchCaseCheck->isChecked();
    item.options.wholeWord = m_ui->wholeWordCheck->isChecked();
    item.options.regex = m_ui->regexCheck->isChecked();
    // Trimming turns a sound field of blanks into an empty text, which Shown treats as no sound.
    item.sound = EncodeStoredText(m_ui->soundEdit->text().trimmed());
    // A pattern the library refuses is never stored: the headline job could not use it.
    CPhraseError error;
    if (!CheckPhrase(item.phrase, item.options, error)) {
        m_ui->phraseErrorLabel->setText(QString("Invalid regular expression: %1 at character %2")
                                            .arg(QString::fromStdString(error.message))
                                            .arg(error.offset));
        m_ui->phraseErrorLabel->show();
        m_ui->phraseEdit->setFocus();
        return;
    }
    // Listed only once stored, so the list never shows a phrase the headline job will not match.
    if (!AddPhraseRule(m_services.db, SectorText(), item)) {
        m_ui->phraseErrorLabel->setText(
            QString("The phrase was not stored: %1")
                .arg(QString::fromStdString(m_services.db.On(Sql::kPhraseRuleInsert).LastError())));
        m_ui->phraseErrorLabel->show();
        return;
    }
    // Takes away the message that an earlier failed try may have left.
    m_ui->phraseErrorLabel->clear();
    m_ui->phraseErrorLabel->hide();
    // One stored phrase needs one new row, so the list is not read again as it is after a removal.
    InsertSorted(m_ui->phraseList, MakeDbItem(Shown(item), item.phrase));
}

void CNotificationDlg::OnRemove()
{
    const QList<QListWidgetItem*> selected = m_ui->phraseList->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    // Read once, so the deletion and the reload work on the same key.
    const std::string sector = SectorText();
    // The bytes kept in the row are passed, not its text, which may end in option marks.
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
    // An emptied box stores an empty text, so the next opening falls back to the sector in the
    // database.
    m_services.profile.SetString(kSection, "Sector", SectorText());
    m_services.profile.SetInt(kSection, "Desktop", m_ui->desktopCheck->isChecked() ? 1 : 0);
    m_services.profile.SetInt(kSection, "DesktopCustom", m_ui->desktopCustomCheck->isChecked() ? 1 : 0);
    m_services.profile.SetInt(kSection, "CloseToTray", m_ui->closeToTrayCheck->isChecked() ? 1 : 0);
    // The callback is optional. It gets the interval even with alerts switched off, and it runs
    // after the profile has been written.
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

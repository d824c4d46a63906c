/*
 * Drives the notification dialog through its widgets and checks where the effects land: the phrase
 * rows in the database, the profile values under "Notification" and the pairs collected in the
 * fixture's alertSettings. A test creates its own CGuiFixture before the dialog, so no stored
 * state passes from one test to the next and the dialog is destroyed before the services it was
 * given. Phrases and profile values have to be in place before the constructor runs, because the
 * dialog loads them there. Add and Remove change the database at once, while the switches,
 * interval and sector reach the profile only when the dialog is accepted.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "core/headlines/SectorNames.h"
#include "core/storage/TableOps.h"
#include "gui/dialogs/NotificationDlg.h"

namespace {
using CStrings = std::vector<std::string>;

// Borrowed pointers into one dialog's widget tree. The dialog owns the widgets, so a view must not
// be used after its dialog has gone.
struct CNotificationView
{
    QRadioButton* on;
    QRadioButton* off;
    QSpinBox* interval;
    QLineEdit* phrase;
    QPushButton* add;
    QComboBox* sector;
    QPushButton* remove;
    QListWidget* list;
    QPushButton* ok;
};

// Looks the widgets up by object name and type; findChild gives null when either does not match.
// The braces fill the view by position, so this order has to follow the order of its fields: two
// swapped buttons would still compile.
CNotificationView Find(QDialog& dialog)
{
    return {dialog.findChild<QRadioButton*>("onRadio"),     dialog.findChild<QRadioButton*>("offRadio"),
            dialog.findChild<QSpinBox*>("intervalEdit"),    dialog.findChild<QLineEdit*>("phraseEdit"),
            dialog.findChild<QPushButton*>("addButton"),    dialog.findChild<QComboBox*>("sectorCombo"),
            dialog.findChild<QPushButton*>("removeButton"), dialog.findChild<QListWidget*>("phraseList"),
            dialog.findChild<QPushButton*>("okButton")};
}

// Makes the first row with exactly this text current, as a user would before pressing Remove. The
// text has to include any option suffix the row shows. QFAIL returns from this helper alone, so
// after a miss the test is marked as failed but the caller still runs on.
void Select(QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == text) {
            list->setCurrentRow(i);
            return;
        }
    }
    QFAIL(qPrintable("not listed: " + text));
}

// Works on its own copy and orders by byte value, so capitals come before small letters and a
// space before both. It makes comparisons independent of the order in which the database returns
// rows; it is not the order the dialog's list uses.
CStrings Sorted(CStrings texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}
} // namespace

// QtTest runs the private slots in the order they are declared here. The slot ending in _data is
// not a test itself: it supplies the rows for the slot of the same name.
class NotificationDlgTest : public QObject
{
    Q_OBJECT
private slots:
    void templateTextsAndNoCloseBox();
    void emptyAddAndUnselectedRemoveDoNothing();
    void firstUseShowsTheButtonBarSector();
    void firstUseWithoutPrefsRowLeavesBothEmpty();
    void addPlacesSortedAndKeepsTheEdit();
    void removeDeletesTheSelectedPhraseOfTheBoxText();
    void typedSectorKeepsItsOwnPhrases();
    void choosingFromTheListReloadsWithoutActivating();
    void escapeStoresNothingButPhraseChangesStay();
    void okStoresAnIntervalInsideTheRange_data();
    void okStoresAnIntervalInsideTheRange();
    void okStoresSwitchAndSector();
    void phraseOptionsAndSoundAreStoredWithThePhrase();
    void invalidPatternIsRefusedWithTheLibrarysMessage();
    void aPhraseTheDatabaseRefusesIsNotListed();
    void desktopSwitchesAreStoredOnOk();
    void screenshot();
};

// Reads the widgets straight after construction, without showing the dialog, so it covers only
// what the constructor sets up.
void NotificationDlgTest::templateTextsAndNoCloseBox()
{
    CGuiFixture f;
    CNotificationDlg dialog(f.services);
    const CNotificationView v = Find(dialog);
    QCOMPARE(dialog.windowTitle(), QString("Notification"));
    // Both hints have to be absent. The dialog can still be left without OK, through Escape, as
    // later tests do.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowSystemMenuHint));
    QCOMPARE(v.on->text(), QString("On"));
    QCOMPARE(v.off->text(), QString("Off"));
    QCOMPARE(dialog.findChild<QLabel*>("intervalLabel")->text(), QString("Play  Sound  Every:"));
    QCOMPARE(dialog.findChild<QLabel*>("secondsLabel")->text(), QString("seconds"));
    QCOMPARE(v.add->text(), QString("Add"));
    QCOMPARE(v.remove->text(), QString("Remove"));
    QCOMPARE(v.ok->text(), QString("OK"));
    QVERIFY(v.ok->isDefault());
    // The count comes first because the loop checks only the first kSectorCount entries and would
    // not notice extra ones.
    QCOMPARE(v.sector->count(), kSectorCount);
    for (int i = 0; i < kSectorCount; ++i) {
        QCOMPARE(v.sector->itemText(i), QString(kSectorNames[i]));
    }
    // Qt makes the first item current when it is added to an empty combo box, so -1 means the
    // dialog has no row chosen, whatever text the box shows.
    QCOMPARE(v.sector->currentIndex(), -1);
    // These bounds are the limits to which the interval rows further down expect 3 and 601 to be
    // brought.
    QCOMPARE(v.interval->minimum(), 5);
    QCOMPARE(v.interval->maximum(), 600);
    // Only the sector box's text field sits on the light grey.
    QCOMPARE(v.sector->lineEdit()->palette().color(QPalette::Base), QColor(235, 235, 235));
    // The counter-check: a grey set on the whole dialog would satisfy the line above but fail
    // here.
    QVERIFY(v.phrase->palette().color(QPalette::Base) != QColor(235, 235, 235));
}

// Nothing in this test names a sector to the dialog, yet it opens on Technology: that is what the
// fixture's own data leads to, and several tests below count on it.
void NotificationDlgTest::emptyAddAndUnselectedRemoveDoNothing()
{
    CGuiFixture f;
    AddPhrase(f.db, "Technology", "merger");
    CNotificationDlg dialog(f.services);
    const CNotificationView v = Find(dialog);
    QCOMPARE(Shown(v.list), QStringList{"merger"});

    // At this point the phrase edit is empty and no row has been chosen, so neither button has
    // anything to work on.
    v.add->click();
    v.remove->click();

    QCOMPARE(Shown(v.list), QStringList{"merger"});
    QCOMPARE(FillPhraseList(f.db, "Technology"), CStrings{"merger"});
    QCOMPARE(FillPhraseList(f.db, ""), CStrings{});
}

// With no sector in the profile, the dialog takes it from the Prefs row. Both sectors hold a
// phrase, so the list also proves that rows are filtered by sector and not merely loaded.
void NotificationDlgTest::firstUseShowsTheButtonBarSector()
{
    CGuiFixture f;
    // An update needs an existing row, which the fixture provides. It must run before the
    // constructor, where the dialog reads the sector.
    f.db.Execute(Sql::kPrefsSectorUpdate, {"Financial"});
    AddPhrase(f.db, "Financial", "rate cut");
    AddPhrase(f.db, "Technology", "chip");
    CNotificationDlg dialog(f.services);
    const CNotificationView v = Find(dialog);
    QCOMPARE(v.sector->currentText(), QString("Financial"));
    // The name stands in the edit field as text only. Although Financial is one of the listed
    // sectors, its row is not made current.
    QCOMPARE(v.sector->currentIndex(), -1);
    QCOMPARE(Shown(v.list), QStringList{"rate cut"});
    // This test stores neither a switch nor an interval, so on and 10 seconds are what the dialog
    // starts from when the profile has no values.
    QVERIFY(v.on->isChecked());
    QCOMPARE(v.interval->value(), 10);
}

// Without a sector in either the profile or Prefs, the dialog must not fall back to a fixed one.
// The Technology phrase is there to expose that: it would appear in the list if the dialog did.
void NotificationDlgTest::firstUseWithoutPrefsRowLeavesBothEmpty()
{
    CGuiFixture f;
    // Checked, because a delete that failed would leave a sector to be found and make the later
    // comparisons fail for a misleading reason.
    QVERIFY(f.primary.Execute("DELETE FROM Prefs", {}));
    AddPhrase(f.db, "Technology", "chip");
    CNotificationDlg dialog(f.services);
    const CNotificationView v = Find(dialog);
    QCOMPARE(v.sector->currentText(), QString());
    QCOMPARE(v.list->count(), 0);
}

void NotificationDlgTest::addPlacesSortedAndKeepsTheEdit()
{
    CGuiFixture f;
    CNotificationDlg dialog(f.services);
    const CNotificationView v = Find(dialog);
    // The phrases arrive out of order and with one repeated, so appending rows at the end, or
    // dropping a duplicate from the list, would give a different result below.
    for (const char* phrase : {"zeta", "Alpha", "beta", "beta"}) {
        v.phrase->setText(phrase);
        v.add->click();
    }
    // Sorted as a list box sorts, without letter case; a second "beta" is shown twice.
    QCOMPARE(Shown(v.list), (QStringList{"Alpha", "beta", "beta", "zeta"}));
    QCOMPARE(v.phrase->text(), QString("beta"));
    const CStrings stored = FillPhraseList(f.db, "Technology");
    // Only the phrases added once are counted. How many rows the repeated "beta" has in the
    // database is deliberately not pinned down here.
    QVERIFY(std::count(stored.begin(), stored.end(), "Alpha") == 1);
    QVERIFY(std::count(stored.begin(), stored.end(), "zeta") == 1);
    // Stored exactly as typed.
    v.phrase->setText("  Profit Warning ");
    v.add->click();
    // A space sorts before any letter, so the untrimmed phrase comes first. Had the leading spaces
    // been cut, "Profit Warning" would sort after "Alpha" and front() would return that instead.
    QVERIFY(Sorted(FillPhraseList(f.db, "Technology")).front() == "  Profit Warning ");
}

// Remove has to match the whole phrase and the sector. "merger talks" would be lost to a prefix
// match, and the Financial "merger" to a delete that ignores the sector.
void NotificationDlgTest::removeDeletesTheSelectedPhraseOfTheBoxText()
{
    CGuiFixture f;
    for (const char* phrase : {"merger", "buyback", "merger talks"}) {
        AddPhrase(f.db, "Technology", phrase);
    }
    AddPhrase(f.db, "Financial", "merger");
    CNotificationDlg dialog(f.services);
    const CNotificationView v = Find(dialog);
    // The list also holds "merger talks", which is why Select compares whole texts and not
    // beginnings.
    Select(v.list, "merger");
    v.remove->click();
    QCOMPARE(Shown(v.list), (QStringList{"buyback", "merger talks"}));
    QCOMPARE(Sorted(FillPhraseList(f.db, "Technology")), (CStrings{"buyback", "merger talks"}));
    QCOMPARE(FillPhraseList(f.db, "Financial"), CStrings{"merger"});
    // The row that moves up must not inherit the selection, or it would stand marked as the next
    // one to go.
    QCOMPARE(v.list->selectedItems().size(), 0);
}

// Any text in the sector box works as a sector of its own, listed or not. The first half follows a
// typed name through Add, Remove and OK; the second checks the length limit.
void NotificationDlgTest::typedSectorKeepsItsOwnPhrases()
{
    CGuiFixture f;
    CNotificationDlg dialog(f.services);
    Show(dialog);
    const CNotificationView v = Find(dialog);
    // Selecting the old text first lets the typed keys replace it. Otherwise they would be
    // inserted into "Technology".
    v.sector->lineEdit()->selectAll();
    QTest::keyClicks(v.sector->lineEdit(), "My Watch List");
    QCOMPARE(v.sector->currentText(), QString("My Watch List"));
    // Typing does not reload: the Technology list of the opening stays until a choice or a change.
    v.phrase->setText("acquire");
    v.add->click();
    v.phrase->setText("recall");
    v.add->click();
    // Add reads the sector from the box at the moment of the click, so the rows belong to the
    // typed name although the list was loaded for Technology.
    QCOMPARE(Sorted(FillPhraseList(f.db, "My Watch List")), (CStrings{"acquire", "recall"}));
    QCOMPARE(FillPhraseList(f.db, "Technology"), CStrings{});

    Select(v.list, "recall");
    v.remove->click();
    QCOMPARE(Shown(v.list), QStringList{"acquire"});

    // The key goes to the dialog itself, where it presses the default button, OK.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The fallback "?" differs from the expected name, so a value that was never written cannot
    // pass.
    QCOMPARE(f.qtProfile.GetString("Notification", "Sector", "?"), std::string("My Watch List"));

    // A text longer than 63 characters is cut wherever the box is read.
    CNotificationDlg second(f.services);
    const CNotificationView w = Find(second);
    // Of the 70 letters 63 remain, both in the sector column when a phrase is added and in the
    // profile on accept. If only one of them were cut, the phrases would no longer be found under
    // the stored sector.
    const QString longSector = QString(70, 'S');
    w.sector->setEditText(longSector);
    w.phrase->setText("x");
    w.add->click();
    QCOMPARE(FillPhraseList(f.db, std::string(63, 'S')), CStrings{"x"});
    // Accepting directly, with no click on OK, is enough to store: the writing hangs on accept and
    // not on the button.
    second.accept();
    QCOMPARE(f.qtProfile.GetString("Notification", "Sector", ""), std::string(63, 'S'));
}

void NotificationDlgTest::choosingFromTheListReloadsWithoutActivating()
{
    CGuiFixture f;
    // Stored explicitly, so that the later checks can tell an untouched value from one that is
    // absent.
    f.qtProfile.SetString("Notification", "Sector", "Technology");
    AddPhrase(f.db, "Technology", "chip");
    AddPhrase(f.db, "Financial", "rate cut");
    CNotificationDlg dialog(f.services);
    Show(dialog);
    const CNotificationView v = Find(dialog);
    QCOMPARE(Shown(v.list), QStringList{"chip"});

    // The box opens with no current row, index -1, so the first Down lands on row 0 and the fourth
    // on row 3, Financial. If the dialog made the Technology row current, the count of key presses
    // would no longer fit.
    v.sector->setFocus();
    for (int i = 0; i < 4; ++i) { // Basic Materials, Conglomerates, Consumer Goods, Financial
        QTest::keyClick(v.sector, Qt::Key_Down);
    }
    QCOMPARE(v.sector->currentText(), QString("Financial"));
    QCOMPARE(Shown(v.list), QStringList{"rate cut"});
    // Choosing a sector reloads the list but leaves the profile alone until OK.
    QCOMPARE(f.qtProfile.GetString("Notification", "Sector", ""), std::string("Technology"));

    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(f.qtProfile.GetString("Notification", "Sector", ""), std::string("Technology"));
}

// Separates the two kinds of change: whatever waits for OK is dropped by Escape, while phrases
// already added or removed stay so.
void NotificationDlgTest::escapeStoresNothingButPhraseChangesStay()
{
    CGuiFixture f;
    // The interval of 30 differs from the 10 used when nothing is stored, so finding it afterwards
    // means it was left alone and not merely reset.
    f.qtProfile.SetInt("Notification", "Notify", 1);
    f.qtProfile.SetInt("Notification", "Delay", 30);
    f.qtProfile.SetString("Notification", "Sector", "Technology");
    AddPhrase(f.db, "Technology", "chip");
    CNotificationDlg dialog(f.services);
    Show(dialog);
    const CNotificationView v = Find(dialog);
    QCOMPARE(v.interval->value(), 30);

    v.off->click();
    v.interval->selectAll();
    QTest::keyClicks(v.interval, "99");
    v.phrase->setText("merger");
    v.add->click();
    Select(v.list, "chip");
    v.remove->click();
    // Changed last, so that both phrase changes before it were made under Technology.
    v.sector->setEditText("Financial");

    // Sent to the spin box in the middle of an edit: the key has to pass through it and close the
    // dialog.
    QTest::keyClick(v.interval, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(f.qtProfile.GetInt("Notification", "Notify", -1), 1);
    QCOMPARE(f.qtProfile.GetInt("Notification", "Delay", -1), 30);
    QCOMPARE(f.qtProfile.GetString("Notification", "Sector", ""), std::string("Technology"));
    // No switch and interval may be handed on to the running alerts either, not just kept out of
    // the profile.
    QVERIFY(f.alertSettings.empty());
    QCOMPARE(FillPhraseList(f.db, "Technology"), CStrings{"merger"});
}

// "stored" is the interval in the profile before opening. "type" tells whether the field is
// touched at all, since an empty "typed" can mean two things: clear the field, or leave it alone.
void NotificationDlgTest::okStoresAnIntervalInsideTheRange_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    QTest::newRow("below the range") << 10 << true << "3" << 5;
    QTest::newRow("above the range") << 10 << true << "601" << 600;
    QTest::newRow("far above") << 10 << true << "999999999" << 600;
    QTest::newRow("inside") << 10 << true << "42" << 42;
    QTest::newRow("edges") << 10 << true << "5" << 5;
    QTest::newRow("zero") << 10 << true << "0" << 5;
    // The field drops the letters and the minus sign key by key, so 4 and 2 are left and make 42.
    QTest::newRow("letters are not taken") << 10 << true << "4a-2x" << 42;
    // 77 and not 10 is used so that going back to the opening value can be told from falling back
    // to the default.
    QTest::newRow("emptied keeps the opening interval") << 77 << true << "" << 77;
    // In this row and the next the field is not edited, so a profile value outside the range is
    // itself brought to the nearest bound: 2 becomes 5 and 900 becomes 600.
    QTest::newRow("stored below the range") << 2 << false << "" << 5;
    QTest::newRow("stored above the range") << 900 << false << "" << 600;
}

void NotificationDlgTest::okStoresAnIntervalInsideTheRange()
{
    QFETCH(int, stored);
    QFETCH(bool, type);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    CGuiFixture f;
    f.qtProfile.SetInt("Notification", "Delay", stored);
    CNotificationDlg dialog(f.services);
    Show(dialog);
    const CNotificationView v = Find(dialog);
    if (type) {
        v.interval->setFocus();
        v.interval->selectAll();
        // Empties the field before typing. For the row with empty text no key follows, so OK meets
        // a blank field.
        QTest::keyClick(v.interval, Qt::Key_Delete);
        QTest::keyClicks(v.interval, typed);
    }
    v.ok->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.qtProfile.GetInt("Notification", "Delay", -1), expected);
    // One OK hands the settings on exactly once. The size is also checked because back() on an
    // empty vector is undefined.
    QCOMPARE(f.alertSettings.size(), size_t(1));
    QCOMPARE(f.alertSettings.back().second, expected);
}

// Changes all three settings, accepts with the keypad's Enter, and then opens a second dialog to
// show that the stored values are also read back.
void NotificationDlgTest::okStoresSwitchAndSector()
{
    CGuiFixture f;
    f.qtProfile.SetInt("Notification", "Notify", 5); // any non-zero value means on
    CNotificationDlg dialog(f.services);
    Show(dialog);
    const CNotificationView v = Find(dialog);
    QVERIFY(v.on->isChecked());
    v.off->click();
    v.interval->setFocus();
    QTest::keyClick(v.interval, Qt::Key_Up); // the up-down steps the interval
    v.sector->setEditText("Healthcare");
    QTest::keyClick(&dialog, Qt::Key_Enter);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.qtProfile.GetInt("Notification", "Notify", -1), 0);
    QCOMPARE(f.qtProfile.GetInt("Notification", "Delay", -1), 11);
    QCOMPARE(f.qtProfile.GetString("Notification", "Sector", ""), std::string("Healthcare"));
    // Each pair holds the switch first and the interval second. With the starting interval of 10,
    // one step up gives 11.
    QCOMPARE(f.alertSettings, (std::vector<std::pair<bool, int>>{{false, 11}}));

    CNotificationDlg reopened(f.services);
    QVERIFY(Find(reopened).off->isChecked());
    QCOMPARE(Find(reopened).sector->currentText(), QString("Healthcare"));
    QCOMPARE(Find(reopened).interval->value(), 11);
}

// Adds one phrase for each way of matching, then compares the database fields and the text of the
// list rows separately, as the row text is made up from the fields.
void NotificationDlgTest::phraseOptionsAndSoundAreStoredWithThePhrase()
{
    // One phrase with its options as they are set in the dialog, and the row text expected for it.
    struct CCase
    {
        QString phrase;
        bool matchCase, wholeWord, regex;
        QString sound;
        QString shown;
    };
    // A phrase without options shows no brackets. A sound is shown by its file name alone, while
    // the full path is what gets stored.
    const std::vector<CCase> cases = {
        {"merger", false, false, false, "", "merger"},
        {"IBM", true, false, false, "", "IBM   [case]"},
        {"buy", false, true, false, "", "buy   [word]"},
        {"div\\w+nd", false, false, true, "", "div\\w+nd   [regex]"},
        {"FDA", true, true, true, "/sounds/fda.wav", "FDA   [case, word, regex, sound fda.wav]"},
    };
    CGuiFixture f;
    CNotificationDlg dialog(f.services);
    const CNotificationView v = Find(dialog);
    v.sector->setEditText("Technology");
    auto* matchCase = dialog.findChild<QCheckBox*>("matchCaseCheck");
    auto* wholeWord = dialog.findChild<QCheckBox*>("wholeWordCheck");
    auto* regex = dialog.findChild<QCheckBox*>("regexCheck");
    auto* sound = dialog.findChild<QLineEdit*>("soundEdit");
    // A missing widget would be a null pointer, so this has to come before the first use of any of
    // them.
    QVERIFY(matchCase && wholeWord && regex && sound && dialog.findChild<QPushButton*>("soundButton"));
    QCOMPARE(matchCase->text(), QString("Match case"));
    QCOMPARE(wholeWord->text(), QString("Whole word"));
    QCOMPARE(regex->text(), QString("Regular expression"));
    // Off by default: a phrase added as before matches as before.
    QVERIFY(!matchCase->isChecked() && !wholeWord->isChecked() && !regex->isChecked() && sound->text().isEmpty());
    // Every option is set for every case, on or off, so nothing left over from the previous phrase
    // can slip into the next.
    for (const CCase& c : cases) {
        matchCase->setChecked(c.matchCase);
        wholeWord->setChecked(c.wholeWord);
        regex->setChecked(c.regex);
        sound->setText(c.sound);
        v.phrase->setText(c.phrase);
        v.add->click();
    }
    // The comparison goes by index, so it relies on the rows coming back in the order they were
    // added. The size check keeps the index within bounds.
    const std::vector<CPhraseListItem> stored = FillPhraseRuleList(f.db, "Technology");
    QCOMPARE(stored.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CCase& c = cases[i];
        QCOMPARE(QString::fromStdString(stored[i].phrase), c.phrase);
        QCOMPARE(stored[i].options.matchCase, c.matchCase);
        QCOMPARE(stored[i].options.wholeWord, c.wholeWord);
        QCOMPARE(stored[i].options.regex, c.regex);
        QCOMPARE(QString::fromStdString(stored[i].sound), c.sound);
    }
    QStringList shown;
    for (const CCase& c : cases) {
        shown << c.shown;
    }
    // Orders the expected rows without regard to letter case: buy, div, FDA, IBM, merger. A plain
    // sort would put FDA and IBM first.
    std::sort(shown.begin(), shown.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    QCOMPARE(Shown(v.list), shown);

    // The list reloads with the options, and Remove still names the phrase alone.
    CNotificationDlg again(f.services);
    const CNotificationView w = Find(again);
    QCOMPARE(Shown(w.list), shown);
    // The row is found by its full text, suffix included, but the database knows the phrase only
    // as "FDA". Were the suffix passed on to the delete, no row would go and the count would stay
    // at five.
    Select(w.list, "FDA   [case, word, regex, sound fda.wav]");
    w.remove->click();
    QCOMPARE(FillPhraseRuleList(f.db, "Technology").size(), cases.size() - 1);
}

// A failed insert must leave the list and the database in agreement: the phrase appears in
// neither, and the user is told why.
void NotificationDlgTest::aPhraseTheDatabaseRefusesIsNotListed()
{
    CGuiFixture f;
    // The trigger makes SQLite itself turn down this one phrase, so the real error path runs while
    // other phrases are still accepted.
    QVERIFY(f.primary.Execute("CREATE TRIGGER RefusePhrase BEFORE INSERT ON Notification "
                              "WHEN NEW.phrase = 'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    CNotificationDlg dialog(f.services);
    // The dialog has to be on screen, because isVisible() is false for a label whose window is
    // hidden.
    Show(dialog);
    const CNotificationView v = Find(dialog);
    v.sector->setEditText("Technology");
    auto* error = dialog.findChild<QLabel*>("phraseErrorLabel");
    v.phrase->setText("refused");
    v.add->click();
    QVERIFY(error->isVisible());
    QVERIFY(error->text().startsWith("The phrase was not stored: "));
    QVERIFY(error->text().contains("refused"));
    QCOMPARE(Shown(v.list), QStringList{});
    QCOMPARE(FillPhraseList(f.db, "Technology"), CStrings{});
    v.phrase->setText("taken");
    v.add->click();
    // The next successful Add takes the old message away, so it cannot be read as belonging to the
    // new phrase.
    QVERIFY(!error->isVisible());
    QCOMPARE(Shown(v.list), QStringList{"taken"});
}

// A pattern is checked before it is stored, but only when the regular expression box is ticked.
void NotificationDlgTest::invalidPatternIsRefusedWithTheLibrarysMessage()
{
    CGuiFixture f;
    CNotificationDlg dialog(f.services);
    Show(dialog);
    const CNotificationView v = Find(dialog);
    v.sector->setEditText("Technology");
    auto* error = dialog.findChild<QLabel*>("phraseErrorLabel");
    QVERIFY(error);
    QVERIFY(!error->isVisible());
    dialog.findChild<QCheckBox*>("regexCheck")->setChecked(true);
    v.phrase->setText("ab(c");
    v.add->click();
    QVERIFY(error->isVisible());
    // Position 4 is just past the four characters of "ab(c", where the pattern ends with the group
    // still open.
    QCOMPARE(error->text(), QString("Invalid regular expression: missing closing parenthesis at character 4"));
    QCOMPARE(Shown(v.list), QStringList{});
    QCOMPARE(FillPhraseList(f.db, "Technology"), CStrings{});

    // Mended, it is taken and the message goes.
    v.phrase->setText("ab\\(c");
    v.add->click();
    QVERIFY(!error->isVisible());
    QCOMPARE(FillPhraseList(f.db, "Technology"), CStrings{"ab\\(c"});
    // As a plain phrase the same text is fine.
    dialog.findChild<QCheckBox*>("regexCheck")->setChecked(false);
    v.phrase->setText("ab(c");
    v.add->click();
    QVERIFY(!error->isVisible());
    // Both sides are sorted, so it does not matter which of the two rows the database returns
    // first.
    QCOMPARE(Sorted(FillPhraseList(f.db, "Technology")), Sorted({"ab\\(c", "ab(c"}));
}

// The first dialog is rejected and must write nothing; the second is accepted. All three boxes are
// turned away from their opening state, so a value that was not stored cannot look right.
void NotificationDlgTest::desktopSwitchesAreStoredOnOk()
{
    CGuiFixture f;
    {
        CNotificationDlg dialog(f.services);
        auto* desktop = dialog.findChild<QCheckBox*>("desktopCheck");
        auto* custom = dialog.findChild<QCheckBox*>("desktopCustomCheck");
        auto* tray = dialog.findChild<QCheckBox*>("closeToTrayCheck");
        QVERIFY(desktop && custom && tray);
        // Notifications on, Custom rows and closing to the tray off.
        QVERIFY(desktop->isChecked() && !custom->isChecked() && !tray->isChecked());
        desktop->setChecked(false);
        custom->setChecked(true);
        tray->setChecked(true);
        dialog.reject();
        // -1 is the fallback of the read, so it shows that the value is still absent and not that
        // the default was written.
        QCOMPARE(f.qtProfile.GetInt("Notification", "Desktop", -1), -1);
    }
    CNotificationDlg dialog(f.services);
    dialog.findChild<QCheckBox*>("desktopCheck")->setChecked(false);
    dialog.findChild<QCheckBox*>("desktopCustomCheck")->setChecked(true);
    dialog.findChild<QCheckBox*>("closeToTrayCheck")->setChecked(true);
    Find(dialog).ok->click();
    QCOMPARE(f.qtProfile.GetInt("Notification", "Desktop", -1), 0);
    QCOMPARE(f.qtProfile.GetInt("Notification", "DesktopCustom", -1), 1);
    QCOMPARE(f.qtProfile.GetInt("Notification", "CloseToTray", -1), 1);
    // A new dialog has only the profile to go by, so this proves that the three values are read
    // back as well as written.
    CNotificationDlg again(f.services);
    QVERIFY(!again.findChild<QCheckBox*>("desktopCheck")->isChecked());
    QVERIFY(again.findChild<QCheckBox*>("desktopCustomCheck")->isChecked());
    QVERIFY(again.findChild<QCheckBox*>("closeToTrayCheck")->isChecked());
}

// Checks only that the picture can be saved; its content is not compared with anything.
void NotificationDlgTest::screenshot()
{
    CGuiFixture f;
    for (const char* phrase : {"merger", "profit warning", "buyback", "FDA approval"}) {
        AddPhrase(f.db, "Technology", phrase);
    }
    CNotificationDlg dialog(f.services);
    Show(dialog);
    QVERIFY(SaveShot(dialog.grab(), "dlg-notification.png"));
}

// Supplies main() with a QApplication, which the widgets need. The .moc include below is required
// because a Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(NotificationDlgTest)
#include "NotificationDlgTest.moc"

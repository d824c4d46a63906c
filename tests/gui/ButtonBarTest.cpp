/*
 * Drives the real button bar through simulated mouse and key input and checks what comes out of
 * it: job codes posted, messages handed to the prompter and the sector kept in the preferences. A
 * test builds a fixture first and the bar second, because the bar works on the fixture's services
 * and must not outlive them. Controls are looked up by object name, so renaming one in the bar
 * breaks these tests even if it looks the same. Expected results are read from the fixture rather
 * than from the bar wherever the bar has an effect outside itself.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "core/app/JobCodes.h"
#include "gui/mainwnd/ButtonBar.h"

namespace {
// Adds one row per level, with the parent names repeated so that the security belongs to the
// industry and the industry to the sector. A failing QVERIFY in a helper marks the test failed but
// returns from the helper alone, so the caller still runs on.
void FillDirectoryTables(CDatabase& db)
{
    QVERIFY(db.Execute(Sql::kSectorInsert, {"Technology", "/p/sector8.html"}));
    QVERIFY(db.Execute(Sql::kIndustryInsert, {"Technology", "Software", "/p/ind801.html"}));
    QVERIFY(db.Execute(Sql::kSecurityInsert, {"Technology", "Software", "Oracle Corp", "ORCL"}));
}

// Chooses an entry the way a user does: opens the list and clicks the entry.
void Choose(QComboBox* combo, const QString& text)
{
    // The match is exact and case-sensitive, and gives -1 when no entry has this text.
    const int index = combo->findText(text);
    QVERIFY(index >= 0);
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    // The list opens in a window of its own, which must be on screen before its row positions and
    // clicks can be relied on.
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    // visualRect answers in viewport coordinates, which is why the click below goes to the
    // viewport and not to the view.
    const QRect rect = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    // Waiting for the list to close lets the choice take effect before the caller looks at the
    // database.
    QTRY_VERIFY(!list->isVisible());
}

// Asks the database and not the combo box, so a choice that was shown but not written is noticed.
QString StoredSector(CDatabase& db)
{
    return QString::fromStdString(db.ReadPrefsSector());
}
} // namespace

class ButtonBarTest : public QObject
{
    Q_OBJECT
private slots:
    void buttons_data();
    void buttons();
    void runWithCustomChosenStillNeedsSecurities();
    void controlsLeftToRight();
    void eachChoiceIsStored();
    void choosingTheStoredSectorWritesNothing_data();
    void choosingTheStoredSectorWritesNothing();
    void typingIsNotStored();
    void comboShowsTheStoredSector_data();
    void comboShowsTheStoredSector();
    void screenshot();
};

void ButtonBarTest::buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("posted"); // -1: nothing
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");

    const int exclamation = int(EPromptIcon::Exclamation);
    const int stop = int(EPromptIcon::Stop);
    struct
    {
        const char* button;
        int message;
        // Null marks a button that works without any gathered data; otherwise this is the exact
        // text, trailing spaces included, shown when the data is missing.
        const char* refusal;
        int icon;
    } const table[] = {
        {"sectorButton", kMsgStartSectorDir, nullptr, 0},
        {"viewSectorsButton", kMsgViewSectors,
         "No sectors to view. Click on the Sector Button to gather sectors first.   ", exclamation},
        {"industryButton", kMsgStartIndustryDir, "Click on the Sector Button first.  ", stop},
        {"viewIndustriesButton", kMsgViewIndustries,
         "No industries to view. Click on the Industry Button to gather industries first.   ", exclamation},
        {"securityButton", kMsgStartSecurityDir, "Click on the Industry Button first.  ", stop},
        {"viewSecuritiesButton", kMsgViewSecurities,
         "No securities to view. Click on the Security Button to gather securities first.   ", exclamation},
        {"runButton", kMsgRun, "No securities found. Click on the Security Button to gather securities first.   ",
         stop},
        {"stopButton", kMsgStop, nullptr, 0},
        {"clearButton", kMsgClearMainList, nullptr, 0},
        {"playSoundButton", kMsgPlaySound, nullptr, 0},
    };
    for (const auto& row : table) {
        // One table entry gives two test rows. For viewSectorsButton the fresh database expects
        // -1, the refusal and the exclamation icon, and the filled one expects kMsgViewSectors
        // with no message. For stopButton, which has no refusal, both rows expect kMsgStop.
        const bool checked = row.refusal != nullptr;
        QTest::addRow("%s, fresh database", row.button)
            << row.button << false << (checked ? -1 : row.message) << (checked ? row.refusal : "") << row.icon;
        QTest::addRow("%s, tables filled", row.button) << row.button << true << row.message << "" << 0;
    }
}

void ButtonBarTest::buttons()
{
    QFETCH(QString, button);
    QFETCH(bool, filled);
    QFETCH(int, posted);
    QFETCH(QString, message);
    QFETCH(int, icon);
    CGuiFixture f;
    if (filled) {
        FillDirectoryTables(f.db);
    }
    CButtonBar bar(f.services);
    auto* pushButton = bar.findChild<QPushButton*>(button);
    QVERIFY(pushButton);
    // Buttons stay enabled even when their data is missing: the refusal comes as a message after
    // the click.
    QVERIFY(pushButton->isEnabled());
    QTest::mouseClick(pushButton, Qt::LeftButton);
    // Comparing the whole list also catches a code posted twice, or one posted along with a
    // refusal.
    QCOMPARE(f.posted, posted < 0 ? std::vector<int>{} : std::vector<int>{posted});
    if (message.isEmpty()) {
        QVERIFY(f.prompter.messages.empty());
    } else {
        // The size is checked first because a failing QCOMPARE leaves the test, which keeps the
        // index 0 below in range.
        QCOMPARE(f.prompter.messages.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(f.prompter.messages[0].first), message);
        QCOMPARE(int(f.prompter.messages[0].second), icon);
    }
}

// A symbol in the custom table does not count as a security: with the security table empty, Run
// refuses even when Custom is the chosen sector.
void ButtonBarTest::runWithCustomChosenStillNeedsSecurities()
{
    CGuiFixture f;
    QVERIFY(f.db.Execute(Sql::kCustomInsert, {"IBM"}));
    CButtonBar bar(f.services);
    Choose(bar.findChild<QComboBox*>("sectorCombo"), "Custom");
    // Proves that the choice took effect, so the refusal below is not just that of another sector.
    QCOMPARE(StoredSector(f.db), QString("Custom"));
    QTest::mouseClick(bar.findChild<QPushButton*>("runButton"), Qt::LeftButton);
    QVERIFY(f.posted.empty());
    QCOMPARE(f.prompter.messages.size(), std::size_t(1));
    QCOMPARE(f.prompter.messages[0].first,
             std::string("No securities found. Click on the Security Button to gather securities first.   "));
}

void ButtonBarTest::controlsLeftToRight()
{
    CGuiFixture f;
    CButtonBar bar(f.services);
    const QStringList names{"sectorButton",   "viewSectorsButton",    "industryButton", "viewIndustriesButton",
                            "securityButton", "viewSecuritiesButton", "sectorCombo",    "runButton",
                            "stopButton",     "clearButton",          "datePicker",     "playSoundButton"};
    // With mnemonics where the texts allow: the three View buttons would share one.
    const QStringList texts{"&Sector", "View", "&Industry", "View",   "Sec&urity", "View",
                            "",        "&Run", "S&top",     "&Clear", "",          "&Play Sound"};
    // Starting at -1 lets the first control sit at x = 0.
    int left = -1;
    for (int i = 0; i < names.size(); ++i) {
        auto* widget = bar.findChild<QWidget*>(names[i]);
        QVERIFY2(widget, qPrintable(names[i]));
        QVERIFY2(widget->geometry().left() > left, qPrintable(names[i]));
        // A bar given its size hint must hold every listed control uncut.
        QVERIFY(QRect(QPoint(0, 0), bar.sizeHint()).contains(widget->geometry()));
        left = widget->geometry().left();
        // The combo box and the date field are not push buttons, so their empty places in texts
        // are never compared; they just keep both lists in step.
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), texts[i]);
        }
    }
    auto* date = bar.findChild<QDateEdit*>("datePicker");
    QVERIFY(date->calendarPopup());
    auto* combo = bar.findChild<QComboBox*>("sectorCombo");
    QVERIFY(combo->isEditable());
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i) {
        entries << combo->itemText(i);
    }
    QCOMPARE(entries, (QStringList{"Basic Materials", "Conglomerates", "Consumer Goods", "Financial", "Healthcare",
                                   "Industrial Goods", "Services", "Technology", "Utilities", "Custom"}));
}

// Financial goes first because a fresh database already holds Technology, and choosing the stored
// sector writes nothing. Going back to Technology is then a real change.
void ButtonBarTest::eachChoiceIsStored()
{
    CGuiFixture f;
    CButtonBar bar(f.services);
    auto* combo = bar.findChild<QComboBox*>("sectorCombo");
    Choose(combo, "Financial");
    QCOMPARE(StoredSector(f.db), QString("Financial"));
    QCOMPARE(combo->currentText(), QString("Financial"));
    Choose(combo, "Technology");
    QCOMPARE(StoredSector(f.db), QString("Technology"));
}

void ButtonBarTest::choosingTheStoredSectorWritesNothing_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("same letters") << "Technology";
    // The bar's comparison with the stored sector ignores letter case, so this row must not cause
    // a write either.
    QTest::newRow("other letter case") << "technology";
}

void ButtonBarTest::choosingTheStoredSectorWritesNothing()
{
    QFETCH(QString, stored);
    CGuiFixture f;
    // This has to precede the bar, which takes up the stored sector when it is built.
    QVERIFY(f.db.Execute(Sql::kPrefsSectorUpdate, {stored.toStdString()}));
    CButtonBar bar(f.services);
    // Changed behind the bar's back: a write would put "Technology" back.
    QVERIFY(f.db.Execute(Sql::kPrefsSectorUpdate, {"Utilities"}));
    Choose(bar.findChild<QComboBox*>("sectorCombo"), "Technology");
    QCOMPARE(StoredSector(f.db), QString("Utilities"));
}

void ButtonBarTest::typingIsNotStored()
{
    CGuiFixture f;
    CButtonBar bar(f.services);
    bar.show();
    bar.activateWindow();
    // A widget gets keyboard focus only in an active window, so the focus steps below depend on
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(&bar));
    auto* combo = bar.findChild<QComboBox*>("sectorCombo");
    combo->lineEdit()->setFocus();
    QTRY_VERIFY(combo->lineEdit()->hasFocus());
    // With everything selected, the typed word replaces the shown text instead of being added to
    // it.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "Financial");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCOMPARE(combo->currentText(), QString("Financial"));
    // Return adds no eleventh entry to the list.
    QCOMPARE(combo->count(), 10);
    // Leaving the field does not choose either.
    bar.findChild<QWidget*>("datePicker")->setFocus();
    QTRY_VERIFY(!combo->lineEdit()->hasFocus());
    QCOMPARE(combo->currentText(), QString("Financial"));
    // Technology is what the fresh database held from the start, so neither Return nor the loss of
    // focus wrote the typed text.
    QCOMPARE(StoredSector(f.db), QString("Technology"));
}

void ButtonBarTest::comboShowsTheStoredSector_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a sector") << "Healthcare"
                              << "Healthcare";
    // A stored text shorter than two characters is shown as Technology, while "Ab" is shown as it
    // is although the list has no such entry.
    QTest::newRow("one character") << "X"
                                   << "Technology";
    QTest::newRow("empty") << ""
                           << "Technology";
    QTest::newRow("two characters") << "Ab"
                                    << "Ab";
}

void ButtonBarTest::comboShowsTheStoredSector()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    CGuiFixture f;
    QVERIFY(f.db.Execute(Sql::kPrefsSectorUpdate, {stored.toStdString()}));
    CButtonBar bar(f.services);
    auto* combo = bar.findChild<QComboBox*>("sectorCombo");
    QCOMPARE(combo->currentText(), shown);
    // The sector is put in the edit field as plain text with no entry selected, even when it
    // matches one, as Healthcare does.
    QCOMPARE(combo->currentIndex(), -1);
    // The fallback is for display: showing Technology does not overwrite the short or empty stored
    // text.
    QCOMPARE(StoredSector(f.db), stored);
}

void ButtonBarTest::screenshot()
{
    CGuiFixture f;
    CButtonBar bar(f.services);
    bar.resize(bar.sizeHint());
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const QImage image = bar.grab().toImage();
    QVERIFY(SaveShot(image, "lists-buttonbar.png"));
    // The combo box's edit field, right of the text and left of the arrow, is grey.
    auto* combo = bar.findChild<QComboBox*>("sectorCombo");
    // The edit field's geometry is relative to the combo box, so it is moved by the combo box's
    // position to match the picture of the whole bar. Widget and image coordinates agree at a
    // device pixel ratio of 1.
    const QRect edit = combo->lineEdit()->geometry().translated(combo->pos());
    QCOMPARE(QColor(image.pixel(edit.right() - 2, edit.center().y())), QColor(235, 235, 235));
}

QTEST_MAIN(ButtonBarTest)
#include "ButtonBarTest.moc"

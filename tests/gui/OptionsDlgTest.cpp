/*
 * Covers the options that take effect at start-up, from the Options dialog that sets them to
 * ResolveDatabasePath, which turns them into the database file to open. The dialog's boxes store
 * at the click, so tests leave through Cancel and still expect the new value. ResolveDatabasePath
 * may block in a modal dialog, so a test first sets the static file chooser where it needs one,
 * then queues the answer, and only then makes the call. The fixture's profile is what links one
 * simulated start to the next.
 */
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "gui/dialogs/OptionsDlg.h"
#include "gui/dialogs/SelectDatabaseDlg.h"
#include "gui/platform/Autostart.h"

namespace {
// Makes a second database file that really exists, since a path without a file is not accepted.
// QFile::copy does not overwrite, so each name serves once per fixture.
std::string CopyOf(CGuiFixture& f, const char* name)
{
    const std::string copy = f.dir.File(name);
    QFile::copy(QString::fromStdString(f.dbPath), QString::fromStdString(copy));
    return copy;
}

// What the "Select Database" dialog showed when it came up, if it did.
struct CSelectSeen
{
    // Stays false when no modal dialog was up, and then the other fields keep their defaults and
    // say nothing.
    bool shown = false;
    QString title;
    QString path;
    bool readOnly = false;
};

// Queued before ResolveDatabasePath: answers the modal dialog by pressing Select (when asked) and OK.
void AnswerSelectDialog(CSelectSeen& seen, bool pressSelect)
{
    // The zero timer fires once an event loop runs, which is the one inside the modal dialog.
    // "seen" is held by reference and has to outlive the timer, even when no dialog comes and the
    // timer is still waiting.
    QTimer::singleShot(0, [&seen, pressSelect] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        seen.shown = true;
        seen.title = dialog->windowTitle();
        auto* path = dialog->findChild<QLineEdit*>("pathEdit");
        seen.path = path->text();
        seen.readOnly = path->isReadOnly();
        // Select runs the chooser within the click, so the path is already settled when OK is
        // pressed. OK has to come last, as it ends the modal loop.
        if (pressSelect) {
            dialog->findChild<QPushButton*>("selectButton")->click();
        }
        dialog->findChild<QPushButton*>("okButton")->click();
    });
}
} // namespace

// The order of the slots does not matter: each test has its own fixture, and cleanup resets the
// one static they share.
class OptionsDlgTest : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this after each test, failed ones included. The choosers set below capture
    // local variables by reference and must not remain behind once those are gone.
    void cleanup() { CSelectDatabaseDlg::s_chooseFile = nullptr; }
    void templateTexts();
    void boxOpensCheckedByDefault();
    void cancelKeepsWhatTheClicksStored_data();
    void cancelKeepsWhatTheClicksStored();
    void optionSetShowsSelectDatabaseAndRemembersTheChoice();
    void optionSetAndNoChoiceKeepsThePathInUse();
    void missingChoiceIsNeverTaken();
    void optionClearedUsesTheRememberedFileWhileItExists();
    void startAtLoginWritesAndRemovesTheAutostartEntry();
    void systemBrowserBoxIsStoredAtOnce();
    void screenshot();
};

void OptionsDlgTest::templateTexts()
{
    CGuiFixture f;
    COptionsDlg dialog(f.services);
    QCOMPARE(dialog.windowTitle(), QString("Options"));
    QCOMPARE(dialog.findChild<QGroupBox*>("startUpGroup")->title(), QString("On StartUp"));
    QCOMPARE(dialog.findChild<QCheckBox*>("dbSelectionCheck")->text(), QString("DB Selection Dialog"));
    QCOMPARE(dialog.findChild<QPushButton*>("cancelButton")->text(), QString("Cancel"));
    QCOMPARE(dialog.findChild<QPushButton*>("okButton")->text(), QString("OK"));
    QVERIFY(dialog.findChild<QPushButton*>("okButton")->isDefault());
}

// A missing value counts as on; only a stored 0 opens the box cleared.
void OptionsDlgTest::boxOpensCheckedByDefault()
{
    CGuiFixture f;
    COptionsDlg first(f.services);
    QVERIFY(first.findChild<QCheckBox*>("dbSelectionCheck")->isChecked());
    f.qtProfile.SetInt("StartUp", "DbPathDlg", 0);
    COptionsDlg cleared(f.services);
    QVERIFY(!cleared.findChild<QCheckBox*>("dbSelectionCheck")->isChecked());
}

// The box starts checked, so an odd number of clicks ends at 0 and an even one at 1. -1 stands for
// no value in the profile: opening and cancelling must not write the default.
void OptionsDlgTest::cancelKeepsWhatTheClicksStored_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("stored");
    QTest::newRow("no click stores nothing") << 0 << -1;
    QTest::newRow("one click") << 1 << 0;
    QTest::newRow("two clicks") << 2 << 1;
    QTest::newRow("three clicks") << 3 << 0;
}

void OptionsDlgTest::cancelKeepsWhatTheClicksStored()
{
    QFETCH(int, clicks);
    QFETCH(int, stored);
    CGuiFixture f;
    COptionsDlg dialog(f.services);
    Show(dialog);
    auto* box = dialog.findChild<QCheckBox*>("dbSelectionCheck");
    for (int i = 0; i < clicks; ++i) {
        QTest::mouseClick(box, Qt::LeftButton);
        // Compared after each click and before the dialog closes, which shows that the click
        // itself stores the value.
        QCOMPARE(f.qtProfile.GetInt("StartUp", "DbPathDlg", -1), box->isChecked() ? 1 : 0);
    }
    dialog.findChild<QPushButton*>("cancelButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(f.qtProfile.GetInt("StartUp", "DbPathDlg", -1), stored);
}

void OptionsDlgTest::optionSetShowsSelectDatabaseAndRemembersTheChoice()
{
    CGuiFixture f;
    const std::string other = CopyOf(f, "other.dat");
    QString offered;
    // Takes the place of the file chooser, notes the path it was offered and returns the copy as
    // the user's choice.
    CSelectDatabaseDlg::s_chooseFile = [&](QWidget*, const QString& current) {
        offered = current;
        return QString::fromStdString(other);
    };
    CSelectSeen seen;
    // Has to be queued first: the next call does not return until someone closes the dialog.
    AnswerSelectDialog(seen, true);
    QCOMPARE(ResolveDatabasePath(f.qtProfile, f.dbPath, nullptr), other);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QString("Select Database"));
    QCOMPARE(seen.path, QString::fromStdString(f.dbPath));
    QVERIFY(seen.readOnly);
    QCOMPARE(offered, QString::fromStdString(f.dbPath));
    QCOMPARE(f.qtProfile.GetString("StartUp", "DbPath", ""), other);

    // The next start shows the remembered file as the one in use.
    CSelectSeen again;
    // Pressing OK without Select keeps the path shown. That path is now the remembered copy,
    // although the call still passes the fixture's file.
    AnswerSelectDialog(again, false);
    QCOMPARE(ResolveDatabasePath(f.qtProfile, f.dbPath, nullptr), other);
    QCOMPARE(again.path, QString::fromStdString(other));
}

void OptionsDlgTest::optionSetAndNoChoiceKeepsThePathInUse()
{
    CGuiFixture f;
    CSelectDatabaseDlg::s_chooseFile = [](QWidget*, const QString&) { return QString(); }; // chooser cancelled
    CSelectSeen seen;
    AnswerSelectDialog(seen, true);
    QCOMPARE(ResolveDatabasePath(f.qtProfile, f.dbPath, nullptr), f.dbPath);
    QVERIFY(seen.shown);
    // The fallback "none" comes back, so nothing was remembered: the path in use is returned but
    // not written to the profile.
    QCOMPARE(f.qtProfile.GetString("StartUp", "DbPath", "none"), std::string("none"));
}

void OptionsDlgTest::missingChoiceIsNeverTaken()
{
    CGuiFixture f;
    const std::string missing = f.dir.File("missing.dat");
    CSelectDatabaseDlg::s_chooseFile = [&](QWidget*, const QString&) { return QString::fromStdString(missing); };
    CSelectSeen seen;
    AnswerSelectDialog(seen, true);
    QCOMPARE(ResolveDatabasePath(f.qtProfile, f.dbPath, nullptr), f.dbPath);
    // The file must not come into being either, as it could if the path were opened as a database
    // before its existence was checked.
    QVERIFY(!QFileInfo::exists(QString::fromStdString(missing)));
}

// With the option off, the path is settled without asking: first with nothing remembered, then
// with a remembered file, and last after that file has been deleted, when the passed path is used
// again.
void OptionsDlgTest::optionClearedUsesTheRememberedFileWhileItExists()
{
    CGuiFixture f;
    f.qtProfile.SetInt("StartUp", "DbPathDlg", 0);
    CSelectSeen seen;
    AnswerSelectDialog(seen, false); // would close a dialog that must not come
    QCOMPARE(ResolveDatabasePath(f.qtProfile, f.dbPath, nullptr), f.dbPath);

    const std::string other = CopyOf(f, "other.dat");
    f.qtProfile.SetString("StartUp", "DbPath", other);
    QCOMPARE(ResolveDatabasePath(f.qtProfile, f.dbPath, nullptr), other);

    QVERIFY(QFile::remove(QString::fromStdString(other)));
    QCOMPARE(ResolveDatabasePath(f.qtProfile, f.dbPath, nullptr), f.dbPath);
    // Lets the waiting timer run while "seen" still exists. It finds no modal dialog and returns,
    // so "shown" stays false.
    QCoreApplication::processEvents();
    QVERIFY(!seen.shown);
}

void OptionsDlgTest::startAtLoginWritesAndRemovesTheAutostartEntry()
{
    CGuiFixture f;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Points the configuration directory into the fixture's folder, so the entry is written there
    // and the user's own autostart settings are left alone. It must be set before the dialog looks
    // for an existing entry.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QString::fromStdString(f.dir.File("config"))));
    const QString entry = QString::fromStdString(f.dir.File("config/autostart/com.corbanek.Tallyvane.desktop"));
    {
        COptionsDlg dialog(f.services);
        Show(dialog);
        auto* box = dialog.findChild<QCheckBox*>("startAtLoginCheck");
        QCOMPARE(box->text(), QString("Start at login"));
        QVERIFY(!box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->isChecked());
        QVERIFY(QFileInfo::exists(entry));
        dialog.findChild<QPushButton*>("cancelButton")->click();
    }
    const QString text = QString::fromStdString(ReadFile(entry.toStdString()));
    // The line breaks on both sides make this match a whole line, so extra arguments or a
    // different key ending in Exec= would not pass.
    QVERIFY2(text.contains("\nExec=" + DesktopExecQuoted(QCoreApplication::applicationFilePath()) + "\n"),
             qPrintable(text));
    QProcess validate;
    // This needs the desktop-file-validate tool to be installed: if it cannot be started,
    // waitForFinished returns false and the test fails.
    validate.start("desktop-file-validate", {entry});
    QVERIFY(validate.waitForFinished(30000));
    QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());

    COptionsDlg again(f.services);
    Show(again);
    auto* box = again.findChild<QCheckBox*>("startAtLoginCheck");
    QVERIFY(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!box->isChecked());
    QVERIFY(!QFileInfo::exists(entry));
    qputenv("XDG_CONFIG_HOME", saved);
    // qgetenv returns an empty array for an unset variable, and putting that back would leave it
    // set but empty, so it is removed instead.
    if (saved.isEmpty()) {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

void OptionsDlgTest::systemBrowserBoxIsStoredAtOnce()
{
    CGuiFixture f;
    {
        COptionsDlg dialog(f.services);
        Show(dialog);
        auto* box = dialog.findChild<QCheckBox*>("systemBrowserCheck");
        QCOMPARE(box->text(), QString("Open articles in the system browser"));
        QVERIFY(!box->isChecked());
        QVERIFY(!OpensArticlesInSystemBrowser(f.qtProfile));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->isChecked());
        // Asks the function that reads the setting, before the dialog is closed, so the choice
        // already counts while the dialog is open.
        QVERIFY(OpensArticlesInSystemBrowser(f.qtProfile));
        dialog.findChild<QPushButton*>("cancelButton")->click();
    }
    QCOMPARE(f.qtProfile.GetInt("Articles", "SystemBrowser", -1), 1);
    COptionsDlg again(f.services);
    Show(again);
    auto* box = again.findChild<QCheckBox*>("systemBrowserCheck");
    QVERIFY(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    // Clearing the box writes 0 and does not remove the value; the fallback of -1 would show the
    // difference.
    QCOMPARE(f.qtProfile.GetInt("Articles", "SystemBrowser", -1), 0);
}

void OptionsDlgTest::screenshot()
{
    CGuiFixture f;
    COptionsDlg options(f.services);
    Show(options);
    QVERIFY(SaveShot(options.grab(), "dlg-options.png"));
    // Built directly with a path, so the picture needs neither the start-up option nor a queued
    // answer.
    CSelectDatabaseDlg select(QString::fromStdString(f.dbPath));
    Show(select);
    QVERIFY(SaveShot(select.grab(), "dlg-selectdatabase.png"));
}

QTEST_MAIN(OptionsDlgTest)
#include "OptionsDlgTest.moc"

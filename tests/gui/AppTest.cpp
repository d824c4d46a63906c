// Start-up, thread messages and the idle driver of the whole application object.

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "ProgramRun.h"
#include "core/storage/TableOps.h"
#include "core/storage/WalCheckpointer.h"
#include "gui/mainwnd/MainFrame.h"

namespace {
// Members are destroyed in reverse order, so the program closes its database before the temporary
// folder goes. The folder comes first also because run is built from it.
struct CAppRun
{
    CTempDir dir;
    CProgramRun run;
    // A reference to the pointer inside run, so resetting it through this name ends the program
    // itself.
    std::unique_ptr<CZellickApp>& app = run.app;
    CFakeSound& sound = run.sound;

    // Without a database the program is given a path at which no file exists.
    explicit CAppRun(bool withDatabase = true) : run(dir, withDatabase ? FreshDatabase(dir) : dir.File("missing.dat"))
    {
    }
};

// Counts the labels in the order findChildren() returns them. An index past the last gives an
// empty string, so a missing pane fails the comparison instead of crashing.
QString Pane(CMainFrame* frame, int index)
{
    auto panes = frame->statusBar()->findChildren<QLabel*>();
    return index < panes.size() ? panes[index]->text() : QString();
}
} // namespace

class AppTest : public QObject
{
    Q_OBJECT
private slots:
    void StartUpShowsTheMainWindowWithTheFirstHeadlineWindow()
    {
        CAppRun run;
        QVERIFY(run.app->InitInstance());
        CMainFrame* frame = run.app->MainFrame();
        QVERIFY(frame && frame->isVisible());
        QVERIFY(frame->FindOpenView("Tallyvane"));
        QCOMPARE(Pane(frame, 0), QString(" Tallyvane 1.10"));
        // Nothing has been stored in this profile by the test, so these are the values start-up
        // uses by default: sound on, interval 10.
        QVERIFY(run.app->Scheduler().AlertSoundOn());
        QCOMPARE(run.app->Scheduler().AlertInterval(), 10);
    }

    void AMissingDatabaseEndsStartUpWithItsMessage()
    {
        CAppRun run(false);
        QVERIFY(!run.app->InitInstance());
        QVERIFY(!run.app->MainFrame());
        // The box says what the driver said, below the old first line.
        const std::string shown = run.app->Prompter().Shown().back().first;
        // Only the beginning is fixed. The rest is the driver's own wording, so the test asks just
        // that there is some.
        const std::string first = "Failed to connect to DB.\n";
        QCOMPARE(shown.substr(0, first.size()), first);
        QVERIFY2(shown.size() > first.size(), shown.c_str());
        // SQLite by default creates a file it is asked to open; a failed start must not leave an
        // empty database behind.
        QVERIFY(!QFileInfo::exists(QString::fromStdString(run.dir.File("missing.dat"))));
    }

    void AFileThatIsNotOneOfOursIsNamedWithTheDriversReasonAndEndsWhenNotReplaced()
    {
        CTempDir dir;
        const std::string path = dir.File("corrupt.dat");
        // 4096 bytes of "x" have no SQLite header, so the file exists and can be read but is no
        // database.
        WriteFile(path, std::string(4096, 'x'));
        CProgramRun run(dir, path);
        // Queued before start-up because the question is asked, and answered, inside
        // InitInstance().
        run.app->Prompter().QueueAnswers({false}); // no other database
        QVERIFY(!run.app->InitInstance());
        QVERIFY(!run.app->MainFrame());
        const std::string asked = run.app->Prompter().Shown().back().first;
        QCOMPARE(asked, path + " is not a Tallyvane database ([SQLite]file is not a database (26)).\n"
                               "Select another database?");
        // The file may belong to something else, so it must come through unchanged.
        QCOMPARE(ReadFile(path), std::string(4096, 'x'));
    }

    void TheStoredIntervalIsUsedWithoutARangeTest()
    {
        CAppRun run;
        // Stored before InitInstance(), which takes the values over. 2 is well below the default
        // of 10 and must arrive as it is.
        run.app->Profile().SetInt("Notification", "Delay", 2);
        run.app->Profile().SetInt("Notification", "Notify", 0);
        QVERIFY(run.app->InitInstance());
        QCOMPARE(run.app->Scheduler().AlertInterval(), 2);
        QVERIFY(!run.app->Scheduler().AlertSoundOn());
    }

    void ThreadMessagesReachTheScheduler()
    {
        CAppRun run;
        QVERIFY(run.app->InitInstance());
        // Both are posted before the event loop runs again; the waiting checks below are what let
        // them be delivered.
        run.app->PostThreadMessage(kMsgRun);
        run.app->PostThreadMessage(kMsgStop);
        QTRY_COMPARE(run.app->Scheduler().JobCode(), int(kJobHeadlines));
        QTRY_COMPARE(run.app->Scheduler().Running(), 0);
        run.app->PostThreadMessage(kMsgPlaySound);
        QTRY_VERIFY(!run.sound.played.empty());
        // "sync:" marks a sound that was played to its end before returning, unlike the "async:"
        // of the repeated alert.
        QCOMPARE(run.sound.played.back(), std::string("sync:Down.wav"));
    }

    void TheJobPaneAndTheRunButtonFollowTheHeadlineJob_data()
    {
        QTest::addColumn<QString>("sector");
        QTest::newRow("a sector") << "Financial";
        QTest::newRow("the Custom list") << "Custom";
    }

    void TheJobPaneAndTheRunButtonFollowTheHeadlineJob()
    {
        QFETCH(QString, sector);
        CTempDir dir;
        // Set before the program is built. The loopback address keeps the job's requests on this
        // machine.
        CProgramRun::UseSite(dir, "127.0.0.1:1");
        CProgramRun run(dir, FreshDatabase(dir));
        QVERIFY(run.app->InitInstance());
        QVERIFY(run.app->Db().Execute(Sql::kPrefsSectorUpdate, {sector.toStdString()}));
        // One symbol for the sector and one for the Custom list, so the job has something to work
        // on in either row.
        QVERIFY(AddSecurityRow(run.app->Db(), "Financial", "Banks", "Example Bank", "EXBK"));
        QVERIFY(AddCustomSymbol(run.app->Db(), "EXMP"));
        CMainFrame* frame = run.app->MainFrame();
        auto* button = frame->findChild<QPushButton*>("runButton");
        QVERIFY(!button->isChecked());
        QCOMPARE(frame->PaneText(3), QString());

        // A click on Run alone does not press it; the job's start does.
        run.app->Prompter().SetUnattended(true);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isChecked());
        QTRY_COMPARE(frame->PaneText(3), "Running: " + sector);
        QVERIFY(button->isChecked());
        run.app->PostThreadMessage(kMsgStop);
        QTRY_COMPARE(frame->PaneText(3), QString());
        QVERIFY(!button->isChecked());
        // Started by message this time: pane and button must follow the job, not the click that
        // asked for it.
        run.app->PostThreadMessage(kMsgRun);
        QTRY_COMPARE(frame->PaneText(3), "Running: " + sector);
        QVERIFY(button->isChecked());
        // No button may be greyed out while the job runs, and the same is checked again after it
        // has stopped.
        for (QPushButton* each : frame->findChildren<QPushButton*>())
            QVERIFY2(each->isEnabled(), qPrintable(each->objectName()));

        run.app->PostThreadMessage(kMsgStop);
        QTRY_COMPARE(frame->PaneText(3), QString());
        QVERIFY(!button->isChecked());
        for (QPushButton* each : frame->findChildren<QPushButton*>())
            QVERIFY2(each->isEnabled(), qPrintable(each->objectName()));
    }

    void AThreadMessageWaitsForTheStepThatShowsAMessageBox()
    {
        CTempDir dir;
        // The ending .invalid is reserved and never resolves, so connecting fails without reaching
        // any host.
        CProgramRun::UseSite(dir, "tallyvane-test.invalid");
        CProgramRun run(dir, FreshDatabase(dir));
        QVERIFY(run.app->InitInstance());
        AddSecurityRow(run.app->Db(), "Technology", "Software", "Example Corp", "EXMP");
        run.app->Prompter().SetUnattended(false);

        // The unresolvable host makes a step show "Cannot connect..." in a box of its own event loop.
        bool stopSeenInsideTheStep = true;
        QTimer boxWatch;
        // Runs in the event loop of the box, and so in the middle of the step that opened it.
        QObject::connect(&boxWatch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            // Stopped first, because the wait below handles events and would otherwise enter this
            // function again.
            boxWatch.stop();
            run.app->PostThreadMessage(kMsgStop);
            // Gives the posted stop every chance to arrive; it has to be held back all the same
            // until the step returns.
            QTest::qWait(50);
            stopSeenInsideTheStep = run.app->Scheduler().Running() == 0;
            // Closing the box lets the step finish, after which the stop may take effect.
            box->accept();
        });
        boxWatch.start(5);
        run.app->PostThreadMessage(kMsgRun);
        QTRY_VERIFY_WITH_TIMEOUT(!boxWatch.isActive(), 20000);
        QVERIFY(!stopSeenInsideTheStep);
        QTRY_COMPARE(run.app->Scheduler().Running(), 0);
    }

    void TheIdleDriverDoesNotSpinWithoutAJob()
    {
        CAppRun run;
        QVERIFY(run.app->InitInstance());
        QTest::qWait(100);
        // Read only after start-up has settled. From then on not a single further pass is allowed,
        // as there is no job.
        long before = run.app->Driver().PassesRun();
        QTest::qWait(300);
        QCOMPARE(run.app->Driver().PassesRun(), before);
    }

    void OnASqliteFileTheWindowThreadsCommitsLeaveTheLogToTheCheckpointThreadAndItGoesAtTheEnd()
    {
        CAppRun run;
        QVERIFY(run.app->InitInstance());
        const QString log = QString::fromStdString(run.dir.File("news.dat-wal"));
        // This setting belongs to a connection and not to the file, so both have to be asked.
        for (CDbConnection* connection : {&run.app->Db().Primary(), &run.app->Db().Secondary()}) {
            std::int32_t pages = 0;
            QVERIFY(connection->Execute("PRAGMA wal_autocheckpoint"));
            QVERIFY(connection->BindLong(1, &pages));
            QVERIFY(connection->Fetch());
            // Ends the read before the next use; an open one can keep the log from being reset.
            connection->EndRead();
            QCOMPARE(pages, CWalCheckpointer::kBackstopPages);
        }
        QVERIFY(QFileInfo::exists(log));
        run.app.reset(); // the thread stops, and the last connection to close copies the log back and removes it
        QVERIFY(!QFileInfo::exists(log));
    }
};

QTEST_MAIN(AppTest)
#include "AppTest.moc"

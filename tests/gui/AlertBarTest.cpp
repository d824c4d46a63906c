// Acknowledging alerts in the Notify bar and the tray icon that counts them, in the whole program.

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QtTest>

#include "ProgramRun.h"
#include "core/app/JobCodes.h"
#include "gui/mainwnd/CustomBar.h"
#include "gui/mainwnd/MainFrame.h"
#include "gui/mainwnd/NotifyBar.h"
#include "gui/mainwnd/TrayIcon.h"

namespace {
CListRow Row(const std::string& symbol)
{
    return CListRow{symbol, "9:30AM", symbol + " shares rise on the news", "", 1, ""};
}

int Count(const std::vector<std::string>& played, const std::string& what)
{
    return static_cast<int>(std::count(played.begin(), played.end(), what));
}

QStringList Symbols(CNotifyBar& bar)
{
    QStringList symbols;
    for (int row = 0; row < bar.Model().RowCount(); ++row) {
        symbols << QString::fromStdString(bar.Model().Text(row, 0));
    }
    return symbols;
}
} // namespace

class AlertBarTest : public QObject
{
    Q_OBJECT
private slots:
    void acknowledgeRemovesTheSelectedRowsAndTheLastEndsTheSound();
    void trayCountsAlertsAndItsMenuDrivesTheProgram();
};

void AlertBarTest::acknowledgeRemovesTheSelectedRowsAndTheLastEndsTheSound()
{
    CTempDir dir;
    CProgramRun run(dir, FreshDatabase(dir));
    QVERIFY(run.app->InitInstance());
    CNotifyBar& bar = run.app->MainFrame()->NotifyBar();
    for (const char* symbol : {"IBM", "MSFT", "ORCL", "SAP"}) {
        bar.List().AppendRow(Row(symbol));
    }
    run.app->Driver().Wake();
    QTRY_COMPARE(Count(run.sound.played, "async:Down.wav"), 1);

    // Delete removes the selected rows, however many.
    QTableView* list = bar.ListView();
    list->setFocus();
    list->selectRow(0);
    list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(Symbols(bar), (QStringList{"MSFT", "SAP"}));

    // The list's context menu holds "Acknowledge", which does the same.
    QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    auto* acknowledge = list->findChild<QAction*>("acknowledgeAction");
    QVERIFY(acknowledge && list->actions().contains(acknowledge));
    QCOMPARE(acknowledge->text(), QString("Acknowledge"));
    list->selectRow(1);
    acknowledge->trigger();
    QCOMPARE(Symbols(bar), QStringList{"MSFT"});

    // While a row is left the sound repeats; after the last one it stops, as after Clear List.
    run.clock.now += 11;
    QTRY_COMPARE(Count(run.sound.played, "async:Down.wav"), 2);
    list->selectRow(0);
    acknowledge->trigger();
    QCOMPARE(bar.List().RowCount(), 0);
    run.clock.now += 60;
    QTest::qWait(600);
    QCOMPARE(Count(run.sound.played, "async:Down.wav"), 2);

    // Nothing selected: nothing happens.
    bar.List().AppendRow(Row("IBM"));
    list->clearSelection();
    acknowledge->trigger();
    QCOMPARE(bar.List().RowCount(), 1);
}

void AlertBarTest::trayCountsAlertsAndItsMenuDrivesTheProgram()
{
    CTempDir dir;
    CProgramRun run(dir, FreshDatabase(dir));
    QVERIFY(run.app->InitInstance());
    CMainFrame& frame = *run.app->MainFrame();
    CTrayIcon& tray = *run.app->Tray();
    QCOMPARE(tray.Count(), 0);
    QCOMPARE(tray.Icon().toolTip(), QString("Tallyvane: no alerts"));
    const QImage plain = tray.Icon().icon().pixmap(64).toImage();

    // Rows of both bars count until they are acknowledged or cleared.
    frame.NotifyBar().List().AppendRow(Row("IBM"));
    QCOMPARE(tray.Icon().toolTip(), QString("Tallyvane: 1 unacknowledged alert"));
    frame.NotifyBar().List().AppendRow(Row("MSFT"));
    frame.CustomBar().List().AppendRow(Row("SAP"));
    QCOMPARE(tray.Count(), 3);
    QCOMPARE(tray.Icon().toolTip(), QString("Tallyvane: 3 unacknowledged alerts"));
    QVERIFY(tray.Icon().icon().pixmap(64).toImage() != plain); // the badge
    frame.NotifyBar().ListView()->selectRow(0);
    frame.NotifyBar().AcknowledgeSelected();
    QCOMPARE(tray.Count(), 2);
    frame.CustomBar().List().DeleteAll();
    frame.NotifyBar().List().DeleteAll();
    QCOMPARE(tray.Count(), 0);
    QCOMPARE(tray.Icon().toolTip(), QString("Tallyvane: no alerts"));
    QCOMPARE(tray.Icon().icon().pixmap(64).toImage(), plain);

    // The menu: Show Tallyvane, Run, Stop, Quit.
    QStringList texts;
    for (QAction* action : tray.Menu()->actions()) {
        if (!action->isSeparator()) {
            texts << action->text();
        }
    }
    QCOMPARE(texts, (QStringList{"Show Tallyvane", "Run", "Stop", "Quit"}));
    tray.Menu()->findChild<QAction*>("trayRunAction")->trigger();
    QTRY_COMPARE(run.app->Scheduler().Running(), 1);
    QCOMPARE(run.app->Scheduler().JobCode(), int(kJobHeadlines));
    tray.Menu()->findChild<QAction*>("trayStopAction")->trigger();
    QTRY_COMPARE(run.app->Scheduler().Running(), 0);

    // Show Tallyvane and a click bring the window back.
    frame.showMinimized();
    QTRY_VERIFY(frame.isMinimized());
    tray.Menu()->findChild<QAction*>("trayShowAction")->trigger();
    QTRY_VERIFY(!frame.isMinimized());
    frame.hide();
    emit tray.Icon().activated(QSystemTrayIcon::Trigger);
    QTRY_VERIFY(frame.isVisible());

    // Without a tray (as here) closing the window closes it, whatever the setting.
    run.app->Profile().SetInt("Notification", "CloseToTray", 1);
    QVERIFY(frame.close());
    QVERIFY(!frame.isVisible());
}

QTEST_MAIN(AlertBarTest)
#include "AlertBarTest.moc"

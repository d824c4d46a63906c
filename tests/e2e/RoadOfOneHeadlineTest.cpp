// The whole program as a user drives it, against the finance site and a fresh copy of the supplied database:
// gather the directory, view it, choose a sector, set a phrase and Custom symbols, Run, see headlines and
// alerts, Stop, open an article, clear, check for an update, and find the window as it was left.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWebEngineView>

#include "FinanceSite.h"
#include "ProgramRun.h"
#include "gui/mainwnd/ButtonBar.h"
#include "gui/mainwnd/CustomBar.h"
#include "gui/mainwnd/MainFrame.h"
#include "gui/mainwnd/NotifyBar.h"

namespace {
constexpr int kJobTimeoutMs = 60000;

struct CSession : CProgramRun
{
    CSession(const CTempDir& dir, const std::string& database) : CProgramRun(dir, database) {}

    CMainFrame& Frame() { return *app->MainFrame(); }
    void Click(const char* button)
    {
        auto* widget = Frame().ButtonBar().findChild<QPushButton*>(button);
        QVERIFY2(widget, button);
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    int Count(const char* table)
    {
        CDbConnection& db = app->Db().Secondary();
        std::int32_t count = -1;
        if (db.Execute(std::string("SELECT COUNT (*) FROM ") + table)) {
            db.BindLong(1, &count);
            db.Fetch();
        }
        return count;
    }
    bool Idle() { return app->Scheduler().JobCode() == kJobNone; }
    int ViewRows(const char* document)
    {
        auto* view = qobject_cast<QTableView*>(Frame().FindOpenView(document));
        return view ? view->model()->rowCount() : -1;
    }
    const std::string& LastMessage() { return app->Prompter().Shown().back().first; }
    int Played(const std::string& what)
    {
        return static_cast<int>(std::count(sound.played.begin(), sound.played.end(), what));
    }
};

// Runs the action; the modal dialog it opens is driven by drive and then closed by it.
void WithDialog(const std::function<void(QWidget*)>& drive, const std::function<void()>& action)
{
    QTimer::singleShot(0, [drive] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        drive(dialog);
    });
    action();
}

void Type(QWidget* dialog, const char* edit, const QString& text)
{
    auto* field = dialog->findChild<QLineEdit*>(edit);
    QVERIFY2(field, edit);
    field->setText(text);
}

void Press(QWidget* dialog, const char* button)
{
    auto* widget = dialog->findChild<QPushButton*>(button);
    QVERIFY2(widget, button);
    widget->click();
}
} // namespace

class RoadOfOneHeadlineTest : public QObject
{
    Q_OBJECT
private slots:
    void AUserFollowsOneHeadlineFromTheSiteToTheArticle()
    {
        CFinanceSite site({7, 60, 0, true});
        QVERIFY(site.Start(0));
        CTempDir dir;
        std::string database = FreshDatabase(dir);
        CProgramRun::UseSite(dir, site.Host());

        CSession run(dir, database);
        QVERIFY(run.app->InitInstance());
        CMainFrame& frame = run.Frame();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        // The directory, job by job, each shown in its window.
        run.Click("sectorButton");
        QTRY_VERIFY_WITH_TIMEOUT(run.Idle() && run.Count("MarketGuideSectors") == 9, kJobTimeoutMs);
        QCOMPARE(frame.PaneText(0), QString(" 9 Sectors Found"));
        run.Click("viewSectorsButton");
        QTRY_COMPARE(run.ViewRows("Sector"), 9);

        run.Click("industryButton");
        QTRY_VERIFY_WITH_TIMEOUT(run.Idle() && run.Count("MarketGuideIndustries") > 0, kJobTimeoutMs);
        QCOMPARE(run.Count("MarketGuideIndustries"), int(site.Industries().size()));
        run.Click("viewIndustriesButton");
        QTRY_COMPARE(run.ViewRows("Industry"), int(site.Industries().size()));

        run.Click("securityButton");
        QTRY_VERIFY_WITH_TIMEOUT(run.Idle() && run.Count("MarketGuide") > 0, kJobTimeoutMs);
        QCOMPARE(run.Count("MarketGuide"), int(site.Companies().size()));
        run.Click("viewSecuritiesButton");
        QTRY_COMPARE(run.ViewRows("Security"), int(site.Companies().size()));

        // The sector to watch, a phrase from one of its headlines in other letter case, two Custom symbols.
        auto* combo = frame.ButtonBar().findChild<QComboBox*>("sectorCombo");
        QVERIFY(combo);
        int healthcare = combo->findText("Healthcare");
        combo->setCurrentIndex(healthcare);
        emit combo->activated(healthcare);
        QCOMPARE(run.app->Db().ReadPrefsSector(), std::string("Healthcare"));

        const CSiteCompany* watched = nullptr;
        for (const CSiteCompany& company : site.Companies()) {
            if (company.sector == "Healthcare") {
                watched = &company;
                break;
            }
        }
        QVERIFY(watched);
        std::string headline = site.Headlines(watched->symbol).front().scannedText;
        QString phrase =
            QString::fromStdString(headline.substr(0, std::min<std::size_t>(12, headline.size()))).toUpper();
        WithDialog(
            [&](QWidget* dialog) {
                Type(dialog, "phraseEdit", phrase);
                Press(dialog, "addButton");
                Press(dialog, "okButton");
            },
            [&] { QVERIFY(frame.RunCommand(Cmd::kNotification)); });
        WithDialog(
            [&](QWidget* dialog) {
                for (const char* symbol : {"msft", "ibm"}) {
                    Type(dialog, "symbolEdit", symbol);
                    Press(dialog, "addButton");
                }
                Press(dialog, "okButton");
            },
            [&] { QVERIFY(frame.RunCommand(Cmd::kCustomList)); });
        QCOMPARE(run.Count("Custom"), 2);

        // Run: new headlines reach the database, the main list and, for the phrase, the Notify bar.
        run.Click("runButton");
        IHeadlineList* mainList = run.app->Services().lists.MainList();
        QVERIFY(mainList);
        IHeadlineList& notify = frame.NotifyBar().List();
        QTRY_VERIFY_WITH_TIMEOUT(notify.RowCount() > 0, kJobTimeoutMs);
        QVERIFY(mainList->RowCount() > 0);
        QVERIFY(run.Count("NEWS") >= mainList->RowCount());
        QVERIFY(run.Played("sync:Down.wav") >= 1);

        // The alert repeats each time more than the interval has passed, until Clear List.
        QTRY_VERIFY(run.Played("async:Down.wav") == 1);
        run.clock.now += 11;
        QTRY_VERIFY(run.Played("async:Down.wav") == 2);

        run.Click("stopButton");
        QTRY_COMPARE(run.app->Scheduler().Running(), 0);

        // A click on a headline's symbol shows its article in the web window.
        auto* headlines = qobject_cast<QTableView*>(frame.FindOpenView("Tallyvane"));
        QVERIFY(headlines);
        QRect symbolCell = headlines->visualRect(headlines->model()->index(0, 0));
        QTest::mouseClick(headlines->viewport(), Qt::LeftButton, {}, QPoint(30, symbolCell.center().y()));
        QTRY_VERIFY(frame.FindOpenView("Web"));
        auto* web = qobject_cast<QWebEngineView*>(frame.FindOpenView("Web"));
        QVERIFY(web);
        QTRY_VERIFY_WITH_TIMEOUT(web->url().path().startsWith("/a/"), 20000);

        // Clear empties the main list, Clear List the bar and its alert.
        run.Click("clearButton");
        QTRY_COMPARE(mainList->RowCount(), 0);
        QVERIFY(notify.RowCount() > 0);
        QTest::mouseClick(frame.NotifyBar().findChild<QPushButton*>("clearListButton"), Qt::LeftButton);
        QCOMPARE(notify.RowCount(), 0);
        run.clock.now += 60;
        QTest::qWait(600);
        QCOMPARE(run.Played("async:Down.wav"), 2);

        // "Clear Old News..." empties NEWS; the update check finds this version current.
        QVERIFY(run.Count("NEWS") > 0);
        QVERIFY(frame.RunCommand(Cmd::kClearOldNews));
        QCOMPARE(run.Count("NEWS"), 0);
        QVERIFY(frame.RunCommand(Cmd::kCheckForUpdate));
        QCOMPARE(run.LastMessage(), std::string("You have the latest version of Tallyvane.    "));

        // Hide the Notify bar, move the window, close: the next start brings both back.
        QVERIFY(frame.RunCommand(Cmd::kViewNotify));
        frame.showNormal();
        // Within the screen: a larger window comes back fitted to it.
        frame.setGeometry(60, 50, 700, 500);
        QRect placed = frame.frameGeometry();
        frame.close();
        run.app.reset();

        CSession again(dir, database);
        QVERIFY(again.app->InitInstance());
        QCOMPARE(again.Frame().frameGeometry(), placed);
        QVERIFY(!again.Frame().findChild<QToolBar*>("notifyBarRow")->isVisible());
        QVERIFY(again.Frame().findChild<QToolBar*>("buttonBarRow")->isVisible());
    }
};

QTEST_MAIN(RoadOfOneHeadlineTest)
#include "RoadOfOneHeadlineTest.moc"

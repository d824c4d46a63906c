/*
 * Checks the stored headline history from two sides: the history window of the main frame, and the
 * command line export to CSV. Both tests first fill a database with entries from the same helper,
 * whose symbol, time and link follow from a running number, so expected rows can be worked out
 * from that number. The window test then pages, searches, filters and opens an entry through the
 * widgets. The export test runs RunCommandAction once per case and reads the written file back.
 */
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QtTest>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "core/storage/History.h"
#include "core/util/Csv.h"
#include "gui/app/AppPlaces.h"
#include "gui/mainwnd/Commands.h"
#include "gui/mainwnd/MainFrame.h"
#include "gui/views/HistoryModel.h"
#include "gui/views/HistoryView.h"

namespace {
// Even numbers give BETA and odd ones ACME. Each entry is one minute newer than the one before, so
// the highest number is the newest row.
CHistoryEntry Entry(int n, const std::string& headline, bool alerted = false)
{
    CHistoryEntry e;
    e.symbol = n % 2 ? "ACME" : "BETA";
    e.headline = headline;
    // As Unix seconds the base falls on 2026-12-18, which is why the export since 2026-12-20 finds
    // no rows.
    e.publishedUtc = IsoUtc(1797600000 + n * 60);
    e.firstSeenUtc = e.publishedUtc;
    e.timeText = "9:45am";
    e.provider = "Reuters";
    e.link = "https://example.com/" + std::to_string(n);
    e.source = "Quote page";
    e.alerted = alerted;
    e.alertPhrase = alerted ? "merger" : "";
    return e;
}
} // namespace

class HistoryWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void windowPagesSearchesAndOpens();
    void commandLineExportSaysHowItWent();
};

// One window is used from start to end, so each search begins with the filters that the step
// before it left behind.
void HistoryWindowTest::windowPagesSearchesAndOpens()
{
    CGuiFixture fx;
    // More rows than a page, so scrolling reads further pages.
    fx.primary.BeginTransaction();
    // Three full pages and 7 rows more. Number 5 alone has the merger headline and an alert, so it
    // is the one row that the search and the alerts filter must find.
    for (int n = 0; n < 3 * CHistoryModel::kPageRows + 7; ++n) {
        QVERIFY(AddHistory(fx.primary,
                           Entry(n, n == 5 ? "Acme agrees merger" : "Plain news " + std::to_string(n), n == 5)));
    }
    fx.primary.Commit();
    CMainFrame frame(fx.services);
    frame.show();
    frame.MenuItem(CMainFrame::kMenuMain, Cmd::kViewHistory)->trigger();
    auto* view = frame.findChild<CHistoryView*>();
    QVERIFY(view);
    // Checks the rules of Qt's model interface from here on, each time the model signals a change,
    // and reports a breach as a test failure.
    QAbstractItemModelTester tester(&view->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The count covers all entries at once, not just the pages read so far.
    QCOMPARE(view->Model().rowCount(), 3 * CHistoryModel::kPageRows + 7);
    // Newest first; the last row is the oldest.
    const QModelIndex last = view->Model().index(view->Model().rowCount() - 1, CHistoryModel::kHeadline);
    QCOMPARE(last.data().toString(), QString("Plain news 0"));
    // The loop ends at 3 pages + 7, so the newest entry has the number 3 pages + 6.
    QCOMPARE(view->Model().index(0, CHistoryModel::kHeadline).data().toString(),
             QString("Plain news %1").arg(3 * CHistoryModel::kPageRows + 6));
    // The command a second time must reuse the open window, so there is still one view.
    frame.MenuItem(CMainFrame::kMenuMain, Cmd::kViewHistory)->trigger();
    QCOMPARE(frame.findChildren<CHistoryView*>().size(), qsizetype(1));

    auto* search = view->findChild<QLineEdit*>("historySearch");
    // Typed in capitals to show that the search ignores case: the stored headline has "merger".
    QTest::keyClicks(search, "MERGER");
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(view->Model().rowCount(), 1);
    QCOMPARE(view->Model().index(0, CHistoryModel::kAlert).data().toString(), QString("merger"));

    auto* table = view->findChild<QTableView*>("historyTable");
    table->setCurrentIndex(view->Model().index(0, 0));
    QTest::keyClick(table, Qt::Key_Return);
    // The link ends in the entry's number, which proves that the row opened is entry 5.
    QCOMPARE(fx.articles, std::vector<std::string>{"https://example.com/5"});

    // Clearing the text doesn't search by itself here; the check box that follows brings the new
    // result.
    search->clear();
    view->findChild<QCheckBox*>("historyAlertsOnly")->setChecked(true);
    QCOMPARE(view->Model().rowCount(), 1);
    // Has to be off before the symbol search: the only alerted entry is number 5, an ACME one, so
    // BETA would find nothing.
    view->findChild<QCheckBox*>("historyAlertsOnly")->setChecked(false);
    auto* symbol = view->findChild<QLineEdit*>("historySymbol");
    symbol->setText("beta");
    QTest::keyClick(symbol, Qt::Key_Return);
    // BETA has the even numbers, one more than half of an odd total. With a page of 100 rows the
    // total would be 307, giving (307 + 1) / 2 = 154.
    QCOMPARE(view->Model().rowCount(), (3 * CHistoryModel::kPageRows + 7 + 1) / 2);
}

void HistoryWindowTest::commandLineExportSaysHowItWent()
{
    CTempDir dir;
    const std::string database = FreshDatabase(dir);
    {
        // The inner block closes the connection and its log before the export opens the same
        // database.
        CLogFile log(dir.File("fill.log"));
        CDbConnection db(log, DefaultConnectionTemplate(), "");
        QVERIFY(db.Connect(database));
        for (int n = 0; n < 4; ++n) {
            // Comma and quotes in the headline force the export to quote the field, which parsing
            // the file then checks.
            QVERIFY(AddHistory(db, Entry(n, "Headline, \"" + std::to_string(n) + "\"")));
        }
    }
    CAppPlaces places;
    places.log = QString::fromStdString(dir.File("Log.txt"));
    // In the arguments "@" stands for the temporary folder. Status 0 is success, 2 an argument
    // that can't be understood, and 1 a file or database that can't be used.
    struct
    {
        QStringList arguments;
        std::string databaseFile;
        int status;
        int rows; // data rows in the file written, -1 when none is
    } cases[] = {
        {{"--export-history", "@/all.csv"}, database, 0, 4},
        {{"--export-history", "@/beta.csv", "--symbol", "BETA"}, database, 0, 2},
        {{"--export-history", "@/late.csv", "--since", "2026-12-20"}, database, 0, 0},
        {{"--export-history", "@/bad.csv", "--since", "yesterday"}, database, 2, -1},
        {{"--export-history", "@/no/such/folder/x.csv"}, database, 1, -1},
        {{"--export-history", "@/nodb.csv"}, dir.File("missing.dat"), 1, -1},
    };
    for (const auto& c : cases) {
        QStringList arguments{"tallyvane"};
        // Taken by value because replace() changes the string in place and the table is const
        // here.
        for (QString a : c.arguments) {
            arguments << a.replace("@", QString::fromStdString(dir.Path()));
        }
        const CActionRun run = RunCommandAction(arguments, places, QString::fromStdString(dir.File("settings.conf")),
                                                QString::fromStdString(c.databaseFile));
        QCOMPARE(run.status, c.status);
        const std::string file = arguments[2].toStdString();
        // A failed export must say why and leave no file behind, not even an empty one.
        if (c.rows < 0) {
            QVERIFY(!QFileInfo::exists(arguments[2]));
            QVERIFY(!run.err.isEmpty());
            continue;
        }
        CCsvTable table = ParseCsv(ReadFile(file));
        QCOMPARE(table.error, std::string());
        // One record more than the data rows, for the header line; the late.csv case has the
        // header alone.
        QCOMPARE(int(table.records.size()), c.rows + 1);
        if (c.rows > 0) {
            // "Headline, " is 10 characters long. Finding it whole in the third column shows that
            // the comma did not split the field.
            QCOMPARE(table.records[1][2].substr(0, 10), std::string("Headline, "));
        }
    }
}

QTEST_MAIN(HistoryWindowTest)
#include "HistoryWindowTest.moc"

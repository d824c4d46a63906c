/*
 * Imports a directory CSV and custom symbol lists in two ways: through the FileImports functions
 * with their dialogs, and through RunCommandAction with command-line arguments. A test that
 * expects a dialog arms WhenModal before it starts the import, because the import call returns
 * only once the dialog has been answered. Refusals and questions outside those dialogs go to the
 * fixture's prompter, which records the messages and gives a preset answer. The command-line tests
 * then open the database themselves to see what was stored.
 */
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "core/app/JobCodes.h"
#include "core/directory/DirectoryImport.h"
#include "core/util/AsciiText.h"
#include "gui/app/AppPlaces.h"
#include "gui/app/FileImports.h"
#include "gui/dialogs/ImportDirectoryDlg.h"
#include "gui/mainwnd/ButtonBar.h"
#include "gui/mainwnd/MainFrame.h"

namespace {
// Four data rows, of which the one without a symbol is skipped. Its sector and industry also occur
// in the row for XOM, so the counts come to three securities, three sectors and three industries.
const char kScreener[] = "Symbol,Name,Last Sale,Sector,Industry\n"
                         "AAPL,Apple Inc.,$190,Technology,Computer Manufacturing\n"
                         "XOM,Exxon Mobil,$100,Energy,Oil\n"
                         ",No symbol,$1,Energy,Oil\n"
                         "PFE,Pfizer,$30,Health Care,Drugs\n";

// Runs action once the next modal window is up; the window is handed to answer.
template <typename T> void WhenModal(std::function<void(T*)> answer)
{
    // The zero timer fires once an event loop runs, which is the modal window's own loop inside
    // the import call. WhenModal has returned by then, so the lambda keeps its own copy of answer.
    // Locals that answer captures by reference must live until the import returns.
    QTimer::singleShot(0, [answer] {
        QTRY_VERIFY(qobject_cast<T*>(QApplication::activeModalWidget()));
        answer(qobject_cast<T*>(QApplication::activeModalWidget()));
    });
}

QStringList ComboItems(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
    }
    return items;
}
} // namespace

class FileImportsTest : public QObject
{
    Q_OBJECT
private slots:
    void directoryImportStoresWhatThePreviewShows();
    void cancelledOrRefusedImportChangesNothing();
    void customListAddsOrReplaces();
    void importedDirectoryAsksBeforeGatheringAgain();
    void commandLineImportsSayHowItWent();
    void commandLineImportFillsTheDeskUsersOwnList();
};

void FileImportsTest::directoryImportStoresWhatThePreviewShows()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    WriteFile(fx.dir.File("screener.csv"), kScreener);
    std::vector<CDirectoryRecord> previewed;
    WhenModal<CImportDirectoryDlg>([&](CImportDirectoryDlg* dialog) {
        auto* preview = dialog->findChild<QTableWidget*>("preview");
        QCOMPARE(preview->rowCount(), 3);
        // Row 1 is XOM, and the columns are symbol, name, sector and industry.
        QCOMPARE(preview->item(1, 3)->text(), QString("Oil"));
        QCOMPARE(dialog->findChild<QLabel*>("counts")->text(),
                 QString("3 securities in 3 sectors and 3 industries; 1 rows without a symbol skipped."));
        // Taking the price for the name shows at once in the preview.
        auto* name = dialog->findChild<QComboBox*>("nameColumn");
        name->setCurrentIndex(name->findText("Last Sale"));
        QCOMPARE(preview->item(0, 1)->text(), QString("$190"));
        // Taken after the column was changed and while the dialog still exists, so the stored rows
        // are compared with the last state of the preview.
        previewed = dialog->Import().records;
        dialog->accept();
    });
    FileImports::ImportDirectoryFrom(fx.services, &frame, QString::fromStdString(fx.dir.File("screener.csv")));

    auto rows = fx.db.ReadRows(Sql::kSecuritiesForList, {}, {1, 2, 3, 4}, {32, 64, 64, 16});
    // Equal sizes must be settled before the loop, which uses one index for both lists. It also
    // relies on the query giving the rows in the preview's order.
    QCOMPARE(rows.size(), previewed.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i], (std::vector<std::string>{previewed[i].sector, previewed[i].industry, previewed[i].name,
                                                    previewed[i].symbol}));
    }
    QCOMPARE(rows[0][2], std::string("$190"));
    // The ten names keep their places; the file's other sectors follow.
    QStringList sectors = ComboItems(frame.findChild<QComboBox*>("sectorCombo"));
    // Ten names plus two: the file's third sector, Technology, is already among the ten and is not
    // added again.
    QCOMPARE(sectors.size(), 12);
    QCOMPARE(sectors.mid(10), QStringList({"Energy", "Health Care"}));
}

void FileImportsTest::cancelledOrRefusedImportChangesNothing()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    // A row stored beforehand makes a loss as well as an addition show in the final count of 1.
    QVERIFY(fx.db.Execute(Sql::kSecurityInsert, {"Energy", "Oil", "Old Oil", "OLD"}));
    WriteFile(fx.dir.File("screener.csv"), kScreener);
    WhenModal<CImportDirectoryDlg>([](CImportDirectoryDlg* dialog) { dialog->reject(); });
    FileImports::ImportDirectoryFrom(fx.services, &frame, QString::fromStdString(fx.dir.File("screener.csv")));

    WriteFile(fx.dir.File("bad.csv"), "Symbol,Name\nA,\"never closed\n");
    FileImports::ImportDirectoryFrom(fx.services, &frame, QString::fromStdString(fx.dir.File("bad.csv")));
    QCOMPARE(fx.prompter.messages.size(), std::size_t(1));
    QCOMPARE(fx.prompter.messages[0].first,
             "Cannot import " + fx.dir.File("bad.csv") + ", line 2: a quoted field is not closed");
    QCOMPARE(fx.db.Count(Sql::kSecuritiesCount), 1);
}

void FileImportsTest::customListAddsOrReplaces()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    QVERIFY(fx.db.Execute(Sql::kCustomInsert, {"IBM"}));
    WriteFile(fx.dir.File("watch.txt"), "aapl\nmsft\naapl\n");
    const QString path = QString::fromStdString(fx.dir.File("watch.txt"));
    // The order counts, since both choices work on the same list. Add merges the file into IBM,
    // then Replace drops IBM and leaves the file's symbols. The ampersand marks the shortcut key
    // and is part of the button's text.
    for (const char* choice : {"&Add", "&Replace"}) {
        WhenModal<QMessageBox>([choice](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == choice) {
                    button->click();
                }
            }
        });
        FileImports::ImportCustomListFrom(fx.services, &frame, path);
        // The file's lower-case symbols are stored in capitals and the repeated aapl only once.
        // choice[1] is the first letter after the ampersand.
        QCOMPARE(CustomListText(fx.db), std::string(choice[1] == 'A' ? "AAPL\nIBM\nMSFT\n" : "AAPL\nMSFT\n"));
    }
}

void FileImportsTest::importedDirectoryAsksBeforeGatheringAgain()
{
    CGuiFixture fx;
    CMainFrame frame(fx.services);
    auto* sector = frame.findChild<QPushButton*>("sectorButton");
    // With no imported directory the click posts its message at once and asks nothing.
    sector->click();
    QCOMPARE(fx.posted, std::vector<int>{kMsgStartSectorDir});
    QVERIFY(fx.prompter.messages.empty());

    std::string report;
    WriteFile(fx.dir.File("screener.csv"), kScreener);
    // Imports straight into the database without telling the frame, which was built earlier. The
    // click below must therefore look at the present state of the directory.
    QVERIFY(ImportDirectoryFile(fx.db, fx.dir.File("screener.csv"), report));
    // The prompter gives this answer to the next question. After a no, the number of posted
    // messages stays at one.
    fx.prompter.answer = false;
    sector->click();
    QCOMPARE(fx.posted.size(), std::size_t(1));
    QCOMPARE(fx.prompter.messages.back().first,
             std::string("The directory was imported from a file. Gather it again from the site?"));
    fx.prompter.answer = true;
    frame.findChild<QPushButton*>("securityButton")->click();
    QCOMPARE(fx.posted.back(), kMsgStartSecurityDir);
}

void FileImportsTest::commandLineImportsSayHowItWent()
{
    CTempDir dir;
    const std::string database = FreshDatabase(dir);
    WriteFile(dir.File("screener.csv"), kScreener);
    WriteFile(dir.File("bad.csv"), "Name,Sector\nApple,Technology\n");
    WriteFile(dir.File("watch.txt"), "aapl\nmsft\n");
    CAppPlaces places;
    places.log = QString::fromStdString(dir.File("Log.txt"));
    // The cases run in this order on one database. The refused ones come after the good ones, so
    // the counts at the end also show that a failed import changed nothing.
    struct
    {
        QStringList arguments;
        std::string databaseFile;
        int status;
        QString output; // the start of what the action printed
    } cases[] = {
        {{"--import-directory", "screener.csv"}, database, 0, "Imported 3 securities in 3 sectors"},
        {{"--import-custom", "watch.txt"}, database, 0, "Read 2 symbols into the Custom list."},
        {{"--import-directory", "bad.csv"}, database, 1, QString::fromStdString(dir.File("bad.csv"))},
        {{"--import-directory", "missing.csv"}, database, 1, "Cannot read"},
        {{"--import-custom", "watch.txt"}, dir.File("no-such.dat"), 1, "Failed to connect to DB"},
    };
    for (const auto& c : cases) {
        // The second argument is a bare file name in the table and gets the temporary folder's
        // path here.
        QStringList arguments{"tallyvane", c.arguments[0],
                              QString::fromStdString(dir.File(c.arguments[1].toStdString()))};
        const CActionRun run = RunCommandAction(arguments, places, QString::fromStdString(dir.File("settings.conf")),
                                                QString::fromStdString(c.databaseFile));
        QCOMPARE(run.status, c.status);
        // Success is reported on the output stream and failure on the error stream. Both are
        // printed when the check fails.
        QVERIFY2((c.status == 0 ? run.out : run.err).startsWith(c.output), qPrintable(run.out + run.err));
    }
    CLogFile log(dir.File("check.log"));
    CDbConnection primary(log, DefaultConnectionTemplate(), "");
    CDbConnection secondary(log, DefaultConnectionTemplate(), "");
    QVERIFY(primary.Connect(database) && secondary.Connect(database));
    CDatabase db(primary, secondary);
    QCOMPARE(db.Count(Sql::kSecuritiesCount), 3);
    QCOMPARE(CustomListText(db), std::string("AAPL\nMSFT\n"));
}

void FileImportsTest::commandLineImportFillsTheDeskUsersOwnList()
{
    CTempDir dir;
    const std::string database = FreshDatabase(dir);
    CAppPlaces places;
    places.log = QString::fromStdString(dir.File("Log.txt"));
    for (const std::string user : {"ann", "bob"}) {
        // The desk user comes from the settings file, so each run gets a file of its own while the
        // database is shared.
        WriteFile(dir.File(user + ".conf"), "[Settings]\nDeskUser=" + user + "\n");
        WriteFile(dir.File(user + ".txt"), user + "\n");
        const CActionRun run =
            RunCommandAction({"tallyvane", "--import-custom", QString::fromStdString(dir.File(user + ".txt"))}, places,
                             QString::fromStdString(dir.File(user + ".conf")), QString::fromStdString(database));
        QCOMPARE(run.status, 0);
    }
    CLogFile log(dir.File("check.log"));
    CDbConnection primary(log, DefaultConnectionTemplate(), "");
    CDbConnection secondary(log, DefaultConnectionTemplate(), "");
    QVERIFY(primary.Connect(database) && secondary.Connect(database));
    CDatabase db(primary, secondary);
    for (const std::string user : {"ann", "bob"}) {
        // The user has to be set before the reads, because the custom list and the sector both
        // depend on it: ann reads back "ANN" and nothing of bob's.
        db.SetUser(user);
        QCOMPARE(CustomListText(db), AsciiUppered(user) + "\n");
        QCOMPARE(db.ReadPrefsSector(), std::string("Technology"));
    }
    // Ann came first and took the supplied rows; Bob has a sector row of his own.
    QCOMPARE(db.Count({"SELECT COUNT (*) FROM Prefs", EConnection::Primary}), 2);
}

QTEST_MAIN(FileImportsTest)
#include "FileImportsTest.moc"

/*
 * Follows directory data from file text to stored tables. ReadDirectoryFile splits the text and
 * guesses which column is which, DirectoryRecords turns the rows into records under a column
 * choice, and StoreDirectory replaces the stored directory with them. Tests of the first two steps
 * need no database; the others use the core fixture. The custom symbol list has a similar path of
 * its own, with a text export that can be read back in.
 */
#include <gtest/gtest.h>

#include <thread>

#include "CoreFixture.h"
#include "core/directory/DirectoryImport.h"

namespace {
using CRows = std::vector<std::vector<std::string>>;

// Gives sector, industry, name and symbol in the order Expected uses, so the two can be compared
// directly, row order included.
CRows StoredDirectory(CDatabase& db)
{
    return db.ReadRows(Sql::kSecuritiesForList, {}, {1, 2, 3, 4},
                       {Sql::kSectorCapacity, Sql::kIndustryCapacity, Sql::kNameCapacity, Sql::kSymbolCapacity});
}

CRows Expected(const CDirectoryImport& import)
{
    CRows rows;
    for (const CDirectoryRecord& r : import.records) {
        rows.push_back({r.sector, r.industry, r.name, r.symbol});
    }
    return rows;
}

// One file text with the rows it must give, in file order, and the number of rows left out.
struct CImportCase
{
    const char* what;
    std::string file;
    CRows records; // sector, industry, name, symbol
    int skipped;
};
} // namespace

TEST(DirectoryImport, FilesOfManyShapesGiveTheRowsTheyHold)
{
    // The table also fixes the clean-up rules. Symbols become upper case, and a sector or industry
    // that is empty or has no column becomes Other, as for SAP. A row without a symbol counts as
    // skipped, a blank line does not. A pipe becomes a slash. A name of 80 letters is cut to 63
    // and a symbol of 20 letters to 15.
    const std::vector<CImportCase> cases = {
        {"screener columns",
         "Symbol,Name,Last Sale,Net Change,% Change,Market Cap,Country,IPO Year,Volume,Sector,Industry\r\n"
         "AAPL,Apple Inc. Common Stock,$190.00,1.2,0.6%,2.9E12,United States,1980,50000000,Technology,Computer "
         "Manufacturing\r\n"
         "JPM,JPMorgan Chase & Co. Common Stock,$170.10,-0.5,-0.3%,4.9E11,United States,,9000000,Finance,Major "
         "Banks\r\n",
         {{"Technology", "Computer Manufacturing", "Apple Inc. Common Stock", "AAPL"},
          {"Finance", "Major Banks", "JPMorgan Chase & Co. Common Stock", "JPM"}},
         0},
        {"minimal, lower-case symbols, blank line",
         "symbol , NAME,sector,Industry\nmsft,Microsoft,Technology,Software\n\nibm,IBM,Technology,Services\n",
         {{"Technology", "Software", "Microsoft", "MSFT"}, {"Technology", "Services", "IBM", "IBM"}},
         0},
        {"semicolons, missing sector and industry",
         "Ticker;Company;Sector\nSAP;SAP SE;\nASML;ASML Holding;Technology\n",
         {{"Other", "Other", "SAP SE", "SAP"}, {"Technology", "Other", "ASML Holding", "ASML"}},
         0},
        {"tabs", "Symbol\tName\nXOM\tExxon Mobil\n", {{"Other", "Other", "Exxon Mobil", "XOM"}}, 0},
        {"quoted commas, quotes and new lines, a row without symbol",
         "Symbol,Name,Sector,Industry\n\"BRK.B\",\"Berkshire, \"\"B\"\"\nshares\",Finance,\"Insurance, Life\"\n"
         ",Nobody,Finance,Banks\n",
         {{"Finance", "Insurance, Life", "Berkshire, \"B\"\nshares", "BRK.B"}},
         1},
        {"byte order mark and UTF-8 names become Windows-1252",
         "\xEF\xBB\xBFSymbol,Name\nNESN,Nestl\xC3\xA9 S.A. \xE2\x82\xAC\n",
         {{"Other", "Other", "Nestl\xE9 S.A. \x80", "NESN"}},
         0},
        {"Windows-1252 names stay as they are",
         "Symbol,Name\nNESN,Nestl\xE9\n",
         {{"Other", "Other", "Nestl\xE9", "NESN"}},
         0},
        {"a pipe in a name, over-long fields cut to the table",
         "Symbol,Name\nPIPE,Pipe | Name Corp\nABCDEFGHIJKLMNOPQRST," + std::string(80, 'n') + "\n",
         {{"Other", "Other", "Pipe / Name Corp", "PIPE"}, {"Other", "Other", std::string(63, 'n'), "ABCDEFGHIJKLMNO"}},
         0},
    };
    for (const CImportCase& c : cases) {
        CDirectoryFile file = ReadDirectoryFile(c.file);
        ASSERT_EQ(file.error, "") << c.what;
        // Passing the file's own columns back accepts the guess made from the header.
        CDirectoryImport import = DirectoryRecords(file, file.columns);
        EXPECT_EQ(Expected(import), c.records) << c.what;
        EXPECT_EQ(import.skipped, c.skipped) << c.what;
    }
}

TEST(DirectoryImport, MalformedFilesAreRefusedWithLineAndReason)
{
    struct
    {
        std::string file;
        const char* error;
    } cases[] = {
        {"", "line 1: the file holds no rows"},
        {"\n\n", "line 1: the file holds no rows"},
        {"\nName,Sector\nApple,Technology\n", "line 2: no Symbol column in the header"},
        {"Symbol,Name\nA,\"open\nB,b\n", "line 2: a quoted field is not closed"},
        {"Symbol,Name\nA,\"x\"y\n", "line 2: text after a closing quote"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadDirectoryFile(c.file).error, c.error) << c.file;
    }
}

TEST(DirectoryImport, StoredTablesEqualWhatThePreviewShowedAndReplaceTheOldDirectory)
{
    CCoreFixture f;
    // The old directory has a sector with a page address and counts as not imported. After the
    // store its rows are gone, the new sectors have an empty address, and it counts as imported.
    ASSERT_TRUE(f.db.Execute(Sql::kSectorInsert, {"Energy", "/p/energy.html"}));
    ASSERT_TRUE(f.db.Execute(Sql::kSecurityInsert, {"Energy", "Oil", "Old Oil", "OLD"}));
    EXPECT_FALSE(DirectoryIsImported(f.db));

    CDirectoryFile file =
        ReadDirectoryFile("Symbol,Name,Sector,Industry\nA,Alpha,Tech,Soft\nB,Beta,Tech,Hard\nC,Gamma,Health,Drugs\n");
    CDirectoryImport import = DirectoryRecords(file, file.columns);
    // Tech appears twice but counts once, which leaves Tech and Health; the industries are Soft,
    // Hard and Drugs.
    EXPECT_EQ(import.sectors, 2u);
    EXPECT_EQ(import.industries, 3u);
    std::string error;
    ASSERT_TRUE(StoreDirectory(f.db, import, error)) << error;

    EXPECT_EQ(StoredDirectory(f.db), Expected(import));
    // Tech before Health is the file's order, not the alphabet's.
    EXPECT_EQ(f.db.ReadRows(Sql::kSectorsForList, {}, {1, 2}, {Sql::kSectorCapacity, Sql::kSectorUrlCapacity}),
              (CRows{{"Tech", ""}, {"Health", ""}}));
    EXPECT_EQ(f.db.Count(Sql::kIndustriesCount), 3);
    EXPECT_TRUE(DirectoryIsImported(f.db));
}

TEST(DirectoryImport, ChosenColumnsOverrideTheGuess)
{
    CDirectoryFile file = ReadDirectoryFile("Symbol,Name,Group\nA,Alpha,Tech\n");
    CImportColumns columns = file.columns;
    // Group is not recognised as a sector heading, and -1 marks a column not found. Indexes start
    // at 0, so 2 is the third column.
    EXPECT_EQ(columns.sector, -1);
    columns.sector = 2;
    EXPECT_EQ(DirectoryRecords(file, columns).records.at(0).sector, "Tech");
}

TEST(DirectoryImport, FailedStoreChangesNothing)
{
    CCoreFixture f;
    ASSERT_TRUE(f.db.Execute(Sql::kSecurityInsert, {"Energy", "Oil", "Old Oil", "OLD"}));
    // A trigger stands for a store that fails part-way through the rows.
    ASSERT_TRUE(RefuseInserts(f.primary, "MarketGuide", "security", "BAD"));
    CDirectoryFile file = ReadDirectoryFile("Symbol,Name\nGOOD,Good\nBAD,Bad\n");
    std::string error;
    EXPECT_FALSE(StoreDirectory(f.db, DirectoryRecords(file, file.columns), error));
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    EXPECT_EQ(StoredDirectory(f.db), (CRows{{"Energy", "Oil", "Old Oil", "OLD"}}));
}

TEST(CustomListFile, ImportAndExportRoundTrip)
{
    CCoreFixture f;
    std::string error;
    // Without a Symbol heading each line is a symbol, the first included. The second msft is
    // dropped as a duplicate once in upper case, and 17 letters are cut to 15. With a heading, as
    // in the next call, only that column is read.
    std::vector<std::string> plain = ReadSymbolFile("aapl\r\nMSFT\n\nmsft\nabcdefghijklmnopq\n", error);
    EXPECT_EQ(plain, (std::vector<std::string>{"AAPL", "MSFT", "ABCDEFGHIJKLMNO"}));
    EXPECT_EQ(ReadSymbolFile("Name,Symbol\nApple,aapl\nIBM Corp,IBM\n", error),
              (std::vector<std::string>{"AAPL", "IBM"}));

    // False adds to the stored list and true replaces it. Three symbols and then two, with AAPL in
    // both, make four, and the export lists them in alphabetical order.
    ASSERT_TRUE(StoreCustomList(f.db, plain, false, error)) << error;
    ASSERT_TRUE(StoreCustomList(f.db, {"IBM", "AAPL"}, false, error)) << error;
    EXPECT_EQ(CustomListText(f.db), "AAPL\nABCDEFGHIJKLMNO\nIBM\nMSFT\n");

    // Read back before ZZZ replaces the list, so the last store restores it from the exported text
    // alone.
    std::vector<std::string> back = ReadSymbolFile(CustomListText(f.db), error);
    ASSERT_TRUE(StoreCustomList(f.db, {"ZZZ"}, true, error));
    EXPECT_EQ(CustomListText(f.db), "ZZZ\n");
    ASSERT_TRUE(StoreCustomList(f.db, back, true, error));
    EXPECT_EQ(CustomListText(f.db), "AAPL\nABCDEFGHIJKLMNO\nIBM\nMSFT\n");
}

TEST(DirectoryImport, TwoRebuildsAtOnceLeaveOneSetOfRows)
{
    CCoreFixture one;
    CLogFile log{one.dir.File("other.log")};
    // A second pair of connections to the same database, so the two threads share no connection.
    CDbConnection otherPrimary{log, one.store.connection, ""};
    CDbConnection otherSecondary{log, one.store.connection, ""};
    ASSERT_TRUE(otherPrimary.Connect(one.dbPath) && otherSecondary.Connect(one.dbPath));
    CDatabase other{otherPrimary, otherSecondary};
    std::string csv = "Symbol,Name,Sector,Industry\n";
    for (int i = 0; i < 300; ++i) {
        csv += "S" + std::to_string(i) + ",Name,Tech,Soft\n"; // enough rows for the two rebuilds to overlap
    }
    CDirectoryFile file = ReadDirectoryFile(csv);
    CDirectoryImport records = DirectoryRecords(file, file.columns);
    // The records are captured by reference and used by both threads, so they must live until both
    // joins are done.
    auto rebuild = [&records](CDatabase* db) {
        for (int i = 0; i < 5; ++i) {
            std::string error;
            StoreDirectory(*db, records, error); // on a file the other's write lock may refuse one: no matter
        }
    };
    std::thread first(rebuild, &one.db);
    std::thread second(rebuild, &other);
    first.join();
    second.join();
    // Ten rebuilds of 300 rows each must leave exactly 300. More would mean that one rebuild's
    // inserts landed beside another's, and none that every store was refused.
    EXPECT_EQ(StoredDirectory(one.db).size(), 300u);
}

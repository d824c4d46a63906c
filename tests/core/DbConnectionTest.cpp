/*
 * Exercises CDbConnection through a fixture that holds a database, its primary and secondary
 * connections and a log. Statements go either through the CDatabase wrapper or straight to a
 * connection, where the order is execute, bind the result columns, then fetch into the bound
 * buffers. Most tests end by reading the log, since whether a call leaves an entry there is part
 * of what is checked. Two tests depend on SQLite's file locking and journal and are skipped on a
 * PostgreSQL server.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "CoreFixture.h"
#include "core/storage/TableOps.h"

namespace {
// Splits at each CR LF and keeps a last piece that has none: "a\r\nb" gives a and b. A closing CR
// LF adds no empty line, so the one-entry log checked below counts as two lines.
std::vector<std::string> LogLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = log.find("\r\n"); end != std::string::npos; end = log.find("\r\n", start)) {
        lines.push_back(log.substr(start, end - start));
        start = end + 2;
    }
    if (start < log.size()) {
        lines.push_back(log.substr(start));
    }
    return lines;
}
} // namespace

TEST(DbConnection, DuplicateKeyInsertFailsWithOneLogEntry)
{
    CCoreFixture f;
    ASSERT_TRUE(f.db.Execute(Sql::kNewsInsert, {"msft", 590, "http://a/1"}));
    ASSERT_EQ(f.LogText(), "");

    // Symbol and link differ from the stored row's only in case, and the insert is still refused
    // as a duplicate.
    EXPECT_FALSE(f.db.Execute(Sql::kNewsInsert, {"MSFT", 590, "http://A/1"}));
    // The failed statement is the current one: nothing to fetch.
    EXPECT_FALSE(f.primary.Fetch());

    std::string log = f.LogText();
    std::vector<std::string> lines = LogLines(log);
    // One entry is a line of description, whose wording is left open, and then the statement's
    // exact text.
    ASSERT_EQ(lines.size(), 2u) << log;
    EXPECT_FALSE(lines[0].empty());
    EXPECT_EQ(lines[1], Sql::kNewsInsert.text);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    // Counted on the other connection, so the first row is committed and the refused one left
    // nothing.
    EXPECT_EQ(f.db.Count({"SELECT COUNT (*) FROM NEWS", EConnection::Secondary}), 1);
}

TEST(DbConnection, TextLongerThanCapacityIsCut)
{
    CCoreFixture f;
    ASSERT_TRUE(f.db.Execute(Sql::kCustomInsert, {"ABCDEFGHIJ"}));

    char buffer[16];
    // The filler shows how far Fetch writes. A capacity of 8 holds seven characters and the
    // terminator, in bytes 0 to 7, so byte 8 must still be Z.
    std::memset(buffer, 'Z', sizeof buffer);
    ASSERT_TRUE(f.primary.Execute("SELECT Security FROM Custom"));
    ASSERT_TRUE(f.primary.BindText(1, buffer, 8));
    EXPECT_TRUE(f.primary.Fetch());
    EXPECT_STREQ(buffer, "ABCDEFG");
    EXPECT_EQ(buffer[8], 'Z'); // nothing written past the capacity
    EXPECT_FALSE(f.primary.Fetch());
    EXPECT_EQ(f.LogText(), "");
}

// With no row, Fetch is false and both buffers stay. With a NULL, Fetch is true and the number
// becomes 5, yet the text stays as it was. A caller that loops over rows must therefore reset its
// text buffer before each fetch, or a NULL shows the previous row's text.
TEST(DbConnection, CallerBuffersKeptWhenNoValueIsRead)
{
    struct CCase
    {
        const char* name;
        const char* setup;
        bool rowFetched;
    };
    const CCase cases[] = {
        {"no row", nullptr, false},
        {"NULL value", "INSERT INTO Custom (Security) VALUES (NULL)", true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCoreFixture f;
        if (c.setup) {
            ASSERT_TRUE(f.primary.Execute(c.setup));
        }
        char text[16] = "kept";
        std::int32_t number = 77;
        ASSERT_TRUE(f.primary.Execute("SELECT Security, 5 FROM Custom"));
        f.primary.BindText(1, text, sizeof text);
        f.primary.BindLong(2, &number);
        EXPECT_EQ(f.primary.Fetch(), c.rowFetched);
        EXPECT_STREQ(text, "kept");
        EXPECT_EQ(number, c.rowFetched ? 5 : 77);
    }
}

// The second select starts while BBB and CCC are still unread. Its own single row must come next
// and then the end, with nothing left over from the first.
TEST(DbConnection, SecondSelectReplacesTheFirstOnesRows)
{
    CCoreFixture f;
    for (const char* symbol : {"AAA", "BBB", "CCC"}) {
        ASSERT_TRUE(f.db.Execute(Sql::kCustomInsert, {symbol}));
    }
    ASSERT_TRUE(f.db.Execute(Sql::kSourceInsert, {"Reuters"}));

    char symbol[16] = {};
    ASSERT_TRUE(f.primary.Execute("SELECT Security FROM Custom ORDER BY Security"));
    ASSERT_TRUE(f.primary.BindText(1, symbol, sizeof symbol));
    ASSERT_TRUE(f.primary.Fetch());
    ASSERT_STREQ(symbol, "AAA");

    char source[128] = {};
    ASSERT_TRUE(f.primary.Execute("SELECT * FROM NEWSSOURCE"));
    ASSERT_TRUE(f.primary.BindText(1, source, sizeof source));
    EXPECT_TRUE(f.primary.Fetch());
    EXPECT_STREQ(source, "Reuters");
    EXPECT_STREQ(symbol, "AAA"); // the first statement's binding is gone with it
    EXPECT_FALSE(f.primary.Fetch());
    EXPECT_STREQ(symbol, "AAA");
}

TEST(DbConnection, MissingFileFailsToConnectAndIsNotCreated)
{
    CTempDir dir;
    CLogFile log(dir.File("Log.txt"));
    CDbConnection connection(log, DefaultConnectionTemplate(), "gHoRbUcXe");
    std::string path = dir.File("absent.dat");

    EXPECT_FALSE(connection.Connect(path));
    EXPECT_FALSE(std::filesystem::exists(path));
    // After a failed connect the connection can still be called: both calls return false, and
    // neither leaves anything in the log.
    EXPECT_FALSE(connection.Execute("SELECT 1"));
    EXPECT_FALSE(connection.Fetch());
    // Flushed first, so that an entry still held back would show in the file.
    log.Flush();
    EXPECT_EQ(ReadFile(dir.File("Log.txt")), "");
}

TEST(DbConnection, ParameterValuesStayData)
{
    // Each half is 64 bytes long, 0x80 to 0xBF and 0xC0 to 0xFF.
    std::string high[2]; // every byte above ASCII, Windows-1252 text, the five undefined bytes among them
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        high[byte < 0xC0 ? 0 : 1] += static_cast<char>(byte);
    }
    // Quotes, a statement separator and a question mark would change the SQL if values were pasted
    // into it. The 5 stands in a literal of its own because a hex escape takes every hex digit
    // that follows it. The two bytes C3 A9 must come back as those two bytes, not turned into one.
    const std::string values[] = {
        "O'Neil's",
        "say \"hi\"",
        "x'); DELETE FROM Custom; --",
        "?",
        "",
        "back\\slash",
        "caf\xc3\xa9",
        "Caf\xe9 \x93stall\x94 \x80"
        "5",
        high[0],
        high[1],
    };
    CCoreFixture f;
    ASSERT_TRUE(f.db.Execute(Sql::kCustomInsert, {"KEEP"}));
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(f.db.Execute(Sql::kSourceInsert, {value}));
        // The value is a parameter of the lookup too, so it has to match itself in a comparison as
        // well as survive storage. The delete below matches it the same way, which the empty list
        // proves.
        EXPECT_EQ(f.db.ReadTexts({"SELECT Source FROM NewsSource WHERE Source = ?", EConnection::Primary}, {value}, 1,
                                 Sql::kSourceCapacity),
                  std::vector<std::string>{value});
        ASSERT_TRUE(f.db.Execute(Sql::kSourceDelete, {value}));
        EXPECT_TRUE(FillNewsSourceList(f.db).empty());
    }
    // KEEP would be gone if the DELETE inside one of the values had been run.
    EXPECT_EQ(f.db.ReadTexts(Sql::kCustomForJob, {}, 1, Sql::kSymbolCapacity), std::vector<std::string>{"KEEP"});
    EXPECT_EQ(f.LogText(), "");
}

TEST(DbConnection, BindingBeyondTheResultColumnsFailsQuietly)
{
    CCoreFixture f;
    ASSERT_TRUE(f.db.Execute(Sql::kCustomInsert, {"IBM"}));
    char symbol[16] = {};
    char beyond[16] = "kept";
    std::int32_t number = 3;
    ASSERT_TRUE(f.primary.Execute("SELECT Security FROM Custom"));
    // The result has one column, so 2 and 3 are refused. A refusal does not spoil the statement:
    // column 1 can still be bound and fetched afterwards.
    EXPECT_FALSE(f.primary.BindText(2, beyond, sizeof beyond));
    EXPECT_FALSE(f.primary.BindLong(3, &number));
    ASSERT_TRUE(f.primary.BindText(1, symbol, sizeof symbol));
    EXPECT_TRUE(f.primary.Fetch());
    EXPECT_STREQ(symbol, "IBM");
    EXPECT_STREQ(beyond, "kept");
    EXPECT_EQ(number, 3);
    EXPECT_EQ(f.LogText(), "");
}

TEST(DbConnection, KeptStatementsFailAsAnyOtherAndAreMadeAfreshAfterAFailureOrAReconnect)
{
    CCoreFixture f;
    std::vector<EDbFault> heard;
    // The sink's answer decides about the log: after true the failure is logged, after false, as
    // in the write lock test, it is not.
    f.primary.SetFaultSink([&](EDbFault fault, const std::string&) {
        heard.push_back(fault);
        return true;
    });
    const std::string read = "SELECT Security FROM Later";
    // A failure and an empty table both give an empty list here, so the tests look at heard to
    // tell them apart. A successful read goes on to the end of the rows.
    auto readAll = [&] {
        std::vector<std::string> rows;
        char symbol[16] = {};
        if (!f.primary.ExecutePrepared(read) || !f.primary.BindText(1, symbol, sizeof symbol)) {
            return rows;
        }
        while (f.primary.Fetch()) {
            rows.emplace_back(symbol);
        }
        return rows;
    };
    // Kept before the table exists: it fails as Execute's would, heard with its fault and logged with its text.
    EXPECT_TRUE(readAll().empty());
    EXPECT_EQ(heard, std::vector<EDbFault>{EDbFault::NoTable});
    EXPECT_NE(f.LogText().find(read), std::string::npos);

    // The failed handle was let go, so the same text is prepared afresh.
    ASSERT_TRUE(f.primary.Execute("CREATE TABLE Later (Security VARCHAR(16))"));
    ASSERT_TRUE(f.primary.Execute("INSERT INTO Later (Security) VALUES ('IBM')"));
    EXPECT_EQ(readAll(), std::vector<std::string>{"IBM"});
    // A kept insert runs between two runs of the kept read. The second read must find the new row,
    // so keeping a statement does not keep its rows.
    ASSERT_TRUE(f.primary.ExecutePrepared("INSERT INTO Later (Security) VALUES (?)", {"MSFT"}));
    EXPECT_EQ(f.primary.RowsAffected(), 1);
    EXPECT_EQ(readAll(), (std::vector<std::string>{"IBM", "MSFT"}));

    // A reconnect lets every kept handle go with the old connection.
    ASSERT_TRUE(f.primary.Reconnect());
    EXPECT_EQ(readAll(), (std::vector<std::string>{"IBM", "MSFT"}));
    // Still only the fault from the missing table: nothing after it failed.
    EXPECT_EQ(heard.size(), 1u);
}

TEST(DbConnection, AKeptInsertThatMeetsAnotherConnectionsWriteLockIsBusy)
{
    if (OnPostgres()) {
        GTEST_SKIP() << "a server locks rows, not the database";
    }
    CCoreFixture f;
    std::vector<EDbFault> heard;
    f.primary.SetFaultSink([&](EDbFault fault, const std::string&) {
        heard.push_back(fault);
        return false;
    });
    ASSERT_TRUE(f.db.Execute(Sql::kCustomInsert, {"IBM"}));
    ASSERT_TRUE(f.secondary.BeginTransaction());
    // The insert takes the file's write lock, and the open transaction holds it until the commit
    // below. The same delete fails before that commit and succeeds after it.
    ASSERT_TRUE(f.secondary.Execute("INSERT INTO Custom (Security) VALUES ('HELD')"));
    EXPECT_FALSE(f.db.Execute(Sql::kCustomDeleteAll));
    EXPECT_EQ(heard, std::vector<EDbFault>{EDbFault::Busy});
    EXPECT_EQ(f.primary.LastFault(), EDbFault::Busy);
    ASSERT_TRUE(f.secondary.Commit());
    EXPECT_TRUE(f.db.Execute(Sql::kCustomDeleteAll));
    EXPECT_EQ(f.LogText(), ""); // the sink took it
}

TEST(DbConnection, ASqliteFileIsInWriteAheadLogModeSoAnOpenReadNeverHoldsBackACommit)
{
    if (OnPostgres()) {
        GTEST_SKIP() << "SQLite's journal only";
    }
    CCoreFixture f;
    EXPECT_EQ(f.db.ReadTexts({"PRAGMA journal_mode", EConnection::Primary}, {}, 1, 16),
              std::vector<std::string>{"wal"});
    EXPECT_EQ(f.db.ReadTexts({"PRAGMA synchronous", EConnection::Secondary}, {}, 1, 16),
              std::vector<std::string>{"1"}); // NORMAL
    for (const char* symbol : {"AAA", "BBB"}) {
        ASSERT_TRUE(f.db.Execute(Sql::kCustomInsert, {symbol}));
    }
    // The secondary connection is in the middle of reading its rows while the primary commits.
    char symbol[16] = {};
    ASSERT_TRUE(f.secondary.Execute("SELECT Security FROM Custom ORDER BY Security"));
    ASSERT_TRUE(f.secondary.BindText(1, symbol, sizeof symbol));
    // One row is fetched and one is still to come, so the read stays open across the commit. With
    // a rollback journal the open read would keep the commit from getting the file to itself.
    ASSERT_TRUE(f.secondary.Fetch());
    ASSERT_TRUE(f.primary.BeginTransaction());
    ASSERT_TRUE(f.primary.Execute("INSERT INTO Custom (Security) VALUES ('CCC')"));
    EXPECT_TRUE(f.primary.Commit());
    // The open read goes on to BBB as if nothing had been written.
    EXPECT_TRUE(f.secondary.Fetch());
    EXPECT_STREQ(symbol, "BBB");
    EXPECT_EQ(f.LogText(), "");
}

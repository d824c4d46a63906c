/*
 * Runs MigrateSchema over databases of different ages and checks the outcome it reports, the
 * version it leaves and the rows that survive. One fixture builds a version 0 file from a schema
 * script and seeds it; the other takes a fresh store, which a test winds back by undoing what the
 * steps made. Rewriting the Version row in SchemaInfo makes finished steps run again over their
 * own results, and that is how the tests show that repeating them does no harm. Order matters:
 * connect, seed, migrate, and only then count or compare.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "core/log/LogFile.h"
#include "core/storage/Database.h"
#include "core/storage/DbConnection.h"
#include "core/storage/History.h"
#include "core/storage/SchemaMigrations.h"
#include "core/storage/TableOps.h"

namespace {
// The table text is pasted in after FROM, so a caller may add a condition to it, as in
// "HistoryIndexed WHERE UpToId = 2". A missing table or column gives -1, which no real count can
// be, so a test can tell an absent table from an empty one, which gives 0.
std::int32_t CountRows(CDbConnection& db, const std::string& table)
{
    std::int32_t count = -1;
    if (!db.Execute("SELECT COUNT(*) FROM " + table) || !db.BindLong(1, &count) || !db.Fetch()) {
        return -1;
    }
    return count;
}

// The tables whose rows are each user's own.
const char* const kUserTables[] = {"Prefs", "NewsSource", "Notification", "Custom", "HeadlineSources", "FeedState"};

// Every row of each user's table, and those of the user; -1 when the column cannot be read.
std::vector<std::pair<std::int32_t, std::int32_t>> OwnedRows(CDbConnection& db, const std::string& user)
{
    // Pairs come out in the order of kUserTables and the expected lists are compared by position,
    // so changing that array means changing those lists too. {6, 6} in fifth place says that
    // HeadlineSources has six rows and all of them are the user's.
    std::vector<std::pair<std::int32_t, std::int32_t>> counts;
    for (const char* table : kUserTables) {
        counts.emplace_back(CountRows(db, table),
                            CountRows(db, std::string(table) + " WHERE UserName = '" + user + "'"));
    }
    return counts;
}

// Members are built in the order they stand here: the log and the old file need dir, and db needs
// log. A member that works on db has to be declared after it.
struct OlderDatabase : ::testing::Test
{
    CTempDir dir;
    CLogFile log{dir.File("Log.txt")};
    std::string path = DatabaseFromSchema(dir, TALLYVANE_FIXTURES "/schema-v0.sql", "old.dat");
    CDbConnection db{log, DefaultConnectionTemplate(), ""};

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-filled database. The inserts give NEWS, Notification and Custom one row each, and
        // the counts in the tests rest on that.
        ASSERT_TRUE(db.Connect(path));
        ASSERT_TRUE(db.Execute("INSERT INTO NEWS (symbol, news, url) VALUES ('ACME', 123, 'http://a/1')"));
        ASSERT_TRUE(db.Execute("INSERT INTO Notification (sector, phrase) VALUES ('Technology', 'merger')"));
        ASSERT_TRUE(db.Execute("INSERT INTO Custom (Security) VALUES ('ACME')"));
    }
};
} // namespace

TEST_F(OlderDatabase, OldDatabaseReachesTheLatestVersionKeepingEveryRowAndACopy)
{
    ASSERT_EQ(ReadSchemaVersion(db), 0);
    CMigrationOutcome outcome = MigrateSchema(db, path, log);
    ASSERT_EQ(outcome.result, EMigration::Migrated) << outcome.error;
    EXPECT_EQ(outcome.fromVersion, 0);
    EXPECT_EQ(ReadSchemaVersion(db), LatestSchemaVersion());
    EXPECT_EQ(CountRows(db, "NEWS"), 1);
    EXPECT_EQ(CountRows(db, "Notification"), 1);
    EXPECT_EQ(CountRows(db, "Custom"), 1);
    EXPECT_EQ(CountRows(db, "Prefs"), 1);

    // The copy is the database as it was before the first step.
    ASSERT_TRUE(std::filesystem::exists(outcome.backupPath));
    // Opening the copy through a connection of its own shows that it is a complete database and
    // not just a file that exists. Version 0 in it, while db has the latest, shows that it was
    // taken before the steps.
    CDbConnection copy(log, DefaultConnectionTemplate(), "");
    ASSERT_TRUE(copy.Connect(outcome.backupPath));
    EXPECT_EQ(ReadSchemaVersion(copy), 0);
    EXPECT_EQ(CountRows(copy, "NEWS"), 1);
}

TEST_F(OlderDatabase, SecondRunChangesNothing)
{
    ASSERT_EQ(MigrateSchema(db, path, log).result, EMigration::Migrated);
    CMigrationOutcome again = MigrateSchema(db, path, log);
    EXPECT_EQ(again.result, EMigration::UpToDate);
    EXPECT_TRUE(again.backupPath.empty());
    EXPECT_EQ(CountRows(db, "NEWS"), 1);
}

// Setting the version back to 0 after a full migration sends each step over tables that already
// have its changes. A step that added a column without checking for it first would fail here, and
// one that copied rows twice would show in the counts.
TEST_F(OlderDatabase, EveryStepIsSafeToRunAgainAfterAnInterruptedStart)
{
    ASSERT_EQ(MigrateSchema(db, path, log).result, EMigration::Migrated);
    // As if the version row had not been written after the steps ran.
    ASSERT_TRUE(db.Execute("UPDATE SchemaInfo SET Value = '0' WHERE Name = 'Version'"));
    CMigrationOutcome outcome = MigrateSchema(db, path, log);
    EXPECT_EQ(outcome.result, EMigration::Migrated) << outcome.error;
    EXPECT_EQ(CountRows(db, "NEWS"), 1);
    EXPECT_EQ(CountRows(db, "SchemaInfo"), 1);
}

TEST_F(OlderDatabase, NewerDatabaseIsLeftAloneAndReadOnly)
{
    ASSERT_EQ(MigrateSchema(db, path, log).result, EMigration::Migrated);
    std::string newer = std::to_string(LatestSchemaVersion() + 1);
    ASSERT_TRUE(db.Execute("UPDATE SchemaInfo SET Value = ? WHERE Name = 'Version'", {newer}));
    CMigrationOutcome outcome = MigrateSchema(db, path, log);
    EXPECT_EQ(outcome.result, EMigration::NewerThanProgram);
    // The same kind of insert on this very connection worked in SetUp, so the refusal comes from
    // MigrateSchema having met a newer version. Reading still works, as the next check needs.
    EXPECT_FALSE(db.Execute("INSERT INTO Custom (Security) VALUES ('NEW')"));
    EXPECT_EQ(ReadSchemaVersion(db), LatestSchemaVersion() + 1);
}

TEST_F(OlderDatabase, OldRowsBecomeTheFirstUsersOwnOnce)
{
    ASSERT_TRUE(db.Execute("INSERT INTO NewsSource (Source) VALUES ('Reuters')"));
    ASSERT_EQ(MigrateSchema(db, path, log).result, EMigration::Migrated);
    CDbConnection secondary{log, DefaultConnectionTemplate(), ""};
    ASSERT_TRUE(secondary.Connect(path));
    CDatabase ann{db, secondary};
    ann.SetUser("ann");
    ASSERT_TRUE(SettleUser(ann));
    const auto owned = OwnedRows(db, "ann");
    // In the order of kUserTables: one row each in Prefs, NewsSource, Notification and Custom, six
    // in HeadlineSources, none in FeedState. Equal halves mean that no row was left without this
    // owner. The list is used again after the second run, where a step that added its rows twice
    // would raise the first number.
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{1, 1}, {1, 1}, {1, 1},
                                                                         {1, 1}, {6, 6}, {0, 0}};
    EXPECT_EQ(owned, expected);
    EXPECT_EQ(FillPhraseList(ann, "Technology"), std::vector<std::string>{"merger"});
    EXPECT_EQ(ann.ReadPrefsSector(), "Technology");

    // A second start, with the steps run again from before users, changes nothing.
    ASSERT_TRUE(db.Execute("UPDATE SchemaInfo SET Value = '7' WHERE Name = 'Version'"));
    ASSERT_EQ(MigrateSchema(db, path, log).result, EMigration::Migrated);
    ASSERT_TRUE(SettleUser(ann));
    EXPECT_EQ(OwnedRows(db, "ann"), expected);
    EXPECT_EQ(CountRows(db, "NEWS"), 1);
}

// Fails when a step is added but the supplied database is not brought up to it:
// LatestSchemaVersion() then grows by one and the version in the file stays behind.
TEST(SchemaMigrations, SuppliedDatabaseIsAtTheLatestVersion)
{
    CTempDir dir;
    CLogFile log{dir.File("Log.txt")};
    CDbConnection db{log, DefaultConnectionTemplate(), ""};
    ASSERT_TRUE(db.Connect(FreshDatabase(dir)));
    EXPECT_EQ(ReadSchemaVersion(db), LatestSchemaVersion());
    EXPECT_EQ(MigrateSchema(db, dir.File("news.dat"), log).result, EMigration::UpToDate);
}

TEST(SchemaMigrations, FileThatIsNotADatabaseFails)
{
    CTempDir dir;
    CLogFile log{dir.File("Log.txt")};
    WriteFile(dir.File("junk.dat"), std::string(4096, 'x'));
    CDbConnection db{log, DefaultConnectionTemplate(), ""};
    // Connecting is expected to succeed even here. The refusal has to come from MigrateSchema, as
    // a Failed outcome that carries the database's own text in error.
    ASSERT_TRUE(db.Connect(dir.File("junk.dat")));
    CMigrationOutcome outcome = MigrateSchema(db, dir.File("junk.dat"), log);
    EXPECT_EQ(outcome.result, EMigration::Failed);
    EXPECT_NE(outcome.error.find("not a database"), std::string::npos) << outcome.error;
}

TEST_F(OlderDatabase, PhrasesGainTheirOptionsWithTheOldRuleAsDefault)
{
    ASSERT_EQ(MigrateSchema(db, path, log).result, EMigration::Migrated);
    // Run again from before the step, as after a start cut off before the version row was written.
    ASSERT_TRUE(db.Execute("UPDATE SchemaInfo SET Value = '2' WHERE Name = 'Version'"));
    ASSERT_EQ(MigrateSchema(db, path, log).result, EMigration::Migrated);
    EXPECT_EQ(CountRows(db, "Notification"), 1);

    // sound starts as "x" because the expected value is empty: a buffer that was never written
    // would otherwise pass for a column that was read. The others may start empty, since text is
    // expected in them.
    char sector[32] = {}, phrase[32] = {}, matchCase[8] = {}, wholeWord[8] = {}, regex[8] = {}, sound[8] = {"x"};
    ASSERT_TRUE(db.Execute("SELECT sector, phrase, MatchCase, WholeWord, Regex, Sound FROM Notification"));
    ASSERT_TRUE(db.BindText(1, sector, sizeof sector) && db.BindText(2, phrase, sizeof phrase) &&
                db.BindText(3, matchCase, sizeof matchCase) && db.BindText(4, wholeWord, sizeof wholeWord) &&
                db.BindText(5, regex, sizeof regex) && db.BindText(6, sound, sizeof sound));
    ASSERT_TRUE(db.Fetch());
    EXPECT_STREQ(sector, "Technology");
    EXPECT_STREQ(phrase, "merger");
    EXPECT_STREQ(matchCase, "0");
    EXPECT_STREQ(wholeWord, "0");
    EXPECT_STREQ(regex, "0");
    EXPECT_STREQ(sound, "");
    EXPECT_EQ(MigrateSchema(db, path, log).result, EMigration::UpToDate);
}

TEST_F(OlderDatabase, NewsIsSeenBySymbolValueAndLinkAndKeepsItsRows)
{
    ASSERT_TRUE(db.Execute("INSERT INTO NEWS (symbol, news, url) VALUES ('ACME', 124, 'http://a/2')"));
    ASSERT_EQ(MigrateSchema(db, path, log).result, EMigration::Migrated);
    // Run both steps again from before them, as after a start cut off before the version row was written.
    ASSERT_TRUE(db.Execute("UPDATE SchemaInfo SET Value = '3' WHERE Name = 'Version'"));
    ASSERT_EQ(MigrateSchema(db, path, log).result, EMigration::Migrated);
    EXPECT_EQ(CountRows(db, "NEWS"), 2);
    EXPECT_EQ(CountRows(db, "FeedState"), 0);

    // Two headlines with one news value and their own links are both kept; the same link again is refused.
    EXPECT_TRUE(db.Execute("INSERT INTO NEWS (symbol, news, url, ItemId, TextHash) VALUES ('acme', 123, "
                           "'http://a/other', 'guid-1', '0123456789abcdef')"));
    EXPECT_FALSE(db.Execute("INSERT INTO NEWS (symbol, news, url) VALUES ('Acme', 123, 'HTTP://A/1')"));
    EXPECT_EQ(CountRows(db, "NEWS"), 3);
    EXPECT_TRUE(db.Execute("INSERT INTO FeedState (Url, ETag, LastModified) VALUES ('http://f/1', '\"e\"', '')"));
    EXPECT_FALSE(db.Execute("INSERT INTO FeedState (Url, ETag, LastModified) VALUES ('http://f/1', '', '')"));
    EXPECT_EQ(MigrateSchema(db, path, log).result, EMigration::UpToDate);
}

// A fresh store of the kind the tests run on (SQLite or PostgreSQL), connected, to be taken back to an older step.
struct SchemaMigrationsOnStore : ::testing::Test
{
    CTempDir dir;
    CTestStore store = FreshStore(dir);
    CLogFile log{dir.File("Log.txt")};
    CDbConnection db{log, store.connection, ""};
    void SetUp() override { ASSERT_TRUE(db.Connect(store.path)); }
    // Takes the database back to the version and brings it up to the latest again.
    void MigrateFrom(int version)
    {
        // The ASSERT macros leave only this function and not the test that calls it, so callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(db.Execute("UPDATE SchemaInfo SET Value = ? WHERE Name = 'Version'", {std::to_string(version)}));
        const CMigrationOutcome outcome = MigrateSchema(db, store.path, log);
        ASSERT_EQ(outcome.result, EMigration::Migrated) << outcome.error;
        EXPECT_EQ(ReadSchemaVersion(db), LatestSchemaVersion());
    }
};

// On the store the tests run on (SQLite or PostgreSQL): a database one step behind is brought up keeping its
// rows, and running the step again changes nothing.
TEST_F(SchemaMigrationsOnStore, LastStepKeepsRowsAndIsSafeTwice)
{
    ASSERT_TRUE(db.Execute("INSERT INTO NEWS (symbol, news, url) VALUES ('ACME', 123, 'http://a/1')"));
    ASSERT_TRUE(db.Execute("DROP TABLE History"));
    if (!OnPostgres()) {
        ASSERT_TRUE(db.Execute("DROP TABLE HistorySearch"));
    }
    // Going back to 5 runs each later step again, not just the one that makes History.
    ASSERT_TRUE(db.Execute("UPDATE SchemaInfo SET Value = '5' WHERE Name = 'Version'"));

    CMigrationOutcome outcome = MigrateSchema(db, store.path, log);
    ASSERT_EQ(outcome.result, EMigration::Migrated) << outcome.error;
    EXPECT_EQ(ReadSchemaVersion(db), LatestSchemaVersion());
    // A copy is made only of a database in a file, so on PostgreSQL the path stays empty.
    EXPECT_EQ(outcome.backupPath.empty(), OnPostgres());
    EXPECT_EQ(CountRows(db, "NEWS"), 1);
    // Accepted only if the step made History again. The row then has to outlive the second run,
    // which would lose it if the step dropped and rebuilt the table.
    ASSERT_TRUE(db.Execute("INSERT INTO History (Symbol, Headline) VALUES ('acme', 'Acme rises')"));

    ASSERT_TRUE(db.Execute("UPDATE SchemaInfo SET Value = '5' WHERE Name = 'Version'"));
    outcome = MigrateSchema(db, store.path, log);
    ASSERT_EQ(outcome.result, EMigration::Migrated) << outcome.error;
    EXPECT_EQ(CountRows(db, "History"), 1);
    EXPECT_EQ(CountRows(db, "NEWS"), 1);
    EXPECT_EQ(MigrateSchema(db, store.path, log).result, EMigration::UpToDate);
}

// A database from just before users, on the store the tests run on: the step adds the column with every row kept
// and nobody's yet, and each user's feed state is their own.
TEST_F(SchemaMigrationsOnStore, UserStepKeepsRowsAndIsSafeTwice)
{
    // The index goes first, because SQLite refuses to drop a column that an index still uses.
    ASSERT_TRUE(db.Execute("DROP INDEX FeedStateByUserAndUrl"));
    for (const char* table : kUserTables) {
        ASSERT_TRUE(db.Execute(std::string("ALTER TABLE ") + table + " DROP COLUMN UserName"));
    }
    // The older rule: one row per Url, whoever asks. The step has to take this index away, or the
    // row for bob further down, with the same Url, would be refused.
    ASSERT_TRUE(db.Execute("CREATE UNIQUE INDEX FeedStateByUrl ON FeedState (Url)"));
    ASSERT_TRUE(db.Execute("INSERT INTO Custom (Security) VALUES ('ACME')"));
    ASSERT_TRUE(db.Execute("INSERT INTO FeedState (Url, ETag, LastModified) VALUES ('http://f/1', 'e', '')"));
    ASSERT_TRUE(db.Execute("UPDATE SchemaInfo SET Value = '7' WHERE Name = 'Version'"));

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        CMigrationOutcome outcome = MigrateSchema(db, store.path, log);
        ASSERT_EQ(outcome.result, EMigration::Migrated) << outcome.error;
        EXPECT_EQ(ReadSchemaVersion(db), LatestSchemaVersion());
        const std::vector<std::pair<std::int32_t, std::int32_t>> unowned = {{1, 1}, {0, 0}, {0, 0},
                                                                            {1, 1}, {6, 6}, {1, 1}};
        EXPECT_EQ(OwnedRows(db, ""), unowned);
        // Each pass ends with the version set back to 7, so after the loop one more run still
        // reports Migrated, and only the one after that UpToDate.
        ASSERT_TRUE(db.Execute("UPDATE SchemaInfo SET Value = '7' WHERE Name = 'Version'"));
    }
    EXPECT_EQ(MigrateSchema(db, store.path, log).result, EMigration::Migrated);
    EXPECT_EQ(MigrateSchema(db, store.path, log).result, EMigration::UpToDate);
    EXPECT_TRUE(db.Execute("INSERT INTO FeedState (Url, ETag, LastModified, UserName) VALUES ('http://f/1', 'b', "
                           "'', 'bob')"));
    EXPECT_FALSE(db.Execute("INSERT INTO FeedState (Url, ETag, LastModified) VALUES ('http://f/1', 'x', '')"));
}

// A database from before the item id index held only feed rows, on the store the tests run on: its rows stay, the
// step is safe twice, and a feed lookup is answered by the new index.
TEST_F(SchemaMigrationsOnStore, FeedItemStepKeepsRowsAndIsSafeTwice)
{
    CDbConnection& primary = db;
    CDbConnection secondary{log, store.connection, ""};
    ASSERT_TRUE(secondary.Connect(store.path));
    ASSERT_TRUE(primary.Execute("DROP INDEX NewsByFeedItem"));
    ASSERT_TRUE(primary.Execute("CREATE INDEX NewsBySymbolAndItem ON NEWS (symbol, ItemId)"));
    ASSERT_TRUE(primary.Execute("INSERT INTO NEWS (symbol, news, url, TextHash) VALUES ('ACME', 1, 'http://a/1', "
                                "'00000000000000a1')"));
    ASSERT_TRUE(primary.Execute("INSERT INTO NEWS (symbol, news, url, ItemId, TextHash) VALUES ('ACME', 2, "
                                "'http://a/2', 'guid-2', '00000000000000a2')"));

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_NO_FATAL_FAILURE(MigrateFrom(8));
        EXPECT_EQ(CountRows(primary, "NEWS"), 2);
    }
    EXPECT_FALSE(primary.Probe("DROP INDEX NewsBySymbolAndItem"));

    CDatabase database(primary, secondary);
    // Parameters are symbol, item id, symbol again and text hash; a row counts as seen when either
    // the id or the hash matches under that symbol. The four calls try the id alone, the hash
    // alone, neither, and both under a symbol that has no rows.
    EXPECT_TRUE(database.Exists(Sql::kNewsSeenInFeed, {"acme", "guid-2", "acme", "ffffffffffffffff"}));
    EXPECT_TRUE(database.Exists(Sql::kNewsSeenInFeed, {"acme", "guid-9", "acme", "00000000000000a1"}));
    EXPECT_FALSE(database.Exists(Sql::kNewsSeenInFeed, {"acme", "guid-9", "acme", "ffffffffffffffff"}));
    EXPECT_FALSE(database.Exists(Sql::kNewsSeenInFeed, {"other", "guid-2", "other", "00000000000000a1"}));
    if (!OnPostgres()) {
        // A lookup that scanned the whole table would give the same answers, so only SQLite's
        // query plan, with its readable text in the fourth column, can show that each half of the
        // lookup uses its own index.
        const std::vector<std::string> plan = database.ReadTexts(
            {(std::string("EXPLAIN QUERY PLAN ") + Sql::kNewsSeenInFeed.text).c_str(), EConnection::Primary},
            {"acme", "guid-2", "acme", "ffffffffffffffff"}, 4, 256);
        std::string steps;
        for (const std::string& step : plan) {
            steps += step + "\n";
        }
        EXPECT_NE(steps.find("NewsByFeedItem"), std::string::npos) << steps;
        EXPECT_NE(steps.find("NewsBySymbolAndText"), std::string::npos) << steps;
    }
}

// A database from before rows were indexed after they are stored, on the store the tests run on: its rows stay and
// count as indexed, the step is safe twice, and from then on a row is indexed only when the mark passes it.
TEST_F(SchemaMigrationsOnStore, SearchIndexStepKeepsRowsIndexedAndIsSafeTwice)
{
    // Rebuilds the older shape, in which a trigger put a History row into the search index at the
    // moment of insert. The newer trigger has to go first, as the old one takes the name
    // HistorySearchDrop again.
    if (!OnPostgres()) {
        for (const char* statement :
             {"DROP TRIGGER HistorySearchCatchUp", "DROP TRIGGER HistorySearchDrop", "DROP TABLE HistoryIndexed",
              "CREATE TRIGGER HistorySearchAdd AFTER INSERT ON History BEGIN INSERT INTO HistorySearch (rowid, "
              "SearchText) VALUES (new.Id, new.SearchText); END",
              "CREATE TRIGGER HistorySearchDrop AFTER DELETE ON History BEGIN INSERT INTO HistorySearch "
              "(HistorySearch, rowid, SearchText) VALUES ('delete', old.Id, old.SearchText); END"}) {
            ASSERT_TRUE(db.Execute(statement));
        }
    }
    for (const char* headline : {"Acme zeppelin one", "Acme zeppelin two"}) {
        ASSERT_TRUE(db.Execute("INSERT INTO History (Symbol, Headline, SearchText, FoldedText) VALUES ('ACME', ?, ?, "
                               "' acme zeppelin ')",
                               {std::string(headline), std::string(headline)}));
    }
    // An FTS5 command in the form of an insert: with rank 1 it compares the index with the table
    // it was built from, and the statement fails when they differ.
    const std::string indexCheck = "INSERT INTO HistorySearch (HistorySearch, rank) VALUES ('integrity-check', 1)";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_NO_FATAL_FAILURE(MigrateFrom(9));
        EXPECT_EQ(CountRows(db, "History"), 2);
        if (!OnPostgres()) {
            EXPECT_EQ(CountRows(db, "HistoryIndexed"), 1);
            // The mark stands at the highest Id, 2, so both old rows count as indexed already.
            EXPECT_EQ(CountRows(db, "HistoryIndexed WHERE UpToId = 2"), 1);
            EXPECT_TRUE(db.Execute(indexCheck));
        }
    }
    if (OnPostgres()) {
        return; // a server has no full-text index
    }
    ASSERT_TRUE(db.Execute("INSERT INTO History (Symbol, Headline, SearchText) VALUES ('ACME', 'three', 'zeppelin')"));
    const std::string found = "HistorySearch WHERE HistorySearch MATCH 'zeppelin'";
    // The third row is stored but not yet searchable, which leaves two matches. IndexNewHistory
    // takes in the one row past the mark and makes it three. Deleting Ids 1 and 2 has to remove
    // them from the index as well, and one is left.
    EXPECT_EQ(CountRows(db, found), 2);
    EXPECT_EQ(IndexNewHistory(db, 10), 1);
    EXPECT_EQ(CountRows(db, found), 3);
    ASSERT_TRUE(db.Execute("DELETE FROM History WHERE Id < 3"));
    EXPECT_EQ(CountRows(db, found), 1);
    EXPECT_TRUE(db.Execute(indexCheck));
}

/*
 * Exercises the list of headline sources: filling in their address templates, naming their kinds,
 * and loading, saving and migrating them in the database. The storage tests read back through
 * LoadHeadlineSources and compare whole records, or only the count, with what was saved or with
 * DefaultHeadlineSources. The last test needs no database and covers how the feed user agent
 * depends on the contact setting.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "core/headlines/HeadlineSource.h"
#include "core/storage/SchemaMigrations.h"
#include "core/storage/TableOps.h"

namespace {
bool operator==(const CHeadlineSource& a, const CHeadlineSource& b)
{
    return a.name == b.name && a.urlTemplate == b.urlTemplate && a.kind == b.kind && a.enabled == b.enabled &&
           a.minIntervalSeconds == b.minIntervalSeconds;
}
} // namespace

// The symbol's case is changed before it is escaped: ^DJI x in lower case becomes %5Edji%20x, with
// the hex digits of %5E still in capitals. The host goes in unescaped, so the colon in q:1
// survives.
TEST(HeadlineSource, UrlTemplateVariantsAreFilledAndEscaped)
{
    struct
    {
        const char* symbol;
        const char* expected;
    } cases[] = {
        {"brk.b", "h://q:1/a?s=brk.b&S=BRK.B&l=brk.b"},
        {"Ab&c", "h://q:1/a?s=Ab%26c&S=AB%26C&l=ab%26c"},
        {"^DJI x", "h://q:1/a?s=%5EDJI%20x&S=%5EDJI%20X&l=%5Edji%20x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandSourceUrl("h://{quotehost}/a?s={symbol}&S={SYMBOL}&l={symbol_lower}", c.symbol, "q:1"),
                  c.expected);
    }
}

TEST(HeadlineSource, KindNamesRoundTripAndUnknownIsDetect)
{
    for (ESourceKind kind : {ESourceKind::QuotePage, ESourceKind::Rss, ESourceKind::Atom, ESourceKind::Detect}) {
        EXPECT_EQ(SourceKindFromName(SourceKindName(kind)), kind);
    }
    // Detect is also the fallback for unknown names, so its own round trip above would pass even
    // if its name were not recognised.
    EXPECT_EQ(SourceKindFromName("gopher"), ESourceKind::Detect);
}

TEST(HeadlineSource, SuppliedDatabaseHoldsTheDefaultsWithOnlyTheQuotePageOn)
{
    CCoreFixture f;
    std::vector<CHeadlineSource> stored = LoadHeadlineSources(f.db);
    // This must stop the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(stored.size(), DefaultHeadlineSources().size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_TRUE(stored[i] == DefaultHeadlineSources()[i]) << stored[i].name;
        EXPECT_EQ(stored[i].enabled, stored[i].kind == ESourceKind::QuotePage) << stored[i].name;
    }
}

TEST(HeadlineSource, OldDatabaseGainsTheDefaultsOnce)
{
    CTempDir dir;
    CLogFile log{dir.File("Log.txt")};
    std::string path = DatabaseFromSchema(dir, TALLYVANE_FIXTURES "/schema-v0.sql", "old.dat");
    CDbConnection primary{log, DefaultConnectionTemplate(), ""};
    CDbConnection secondary{log, DefaultConnectionTemplate(), ""};
    // Both connections open the same file, so the sources written by a migration on the primary
    // can be read through the pair.
    ASSERT_TRUE(primary.Connect(path) && secondary.Connect(path));
    CDatabase db{primary, secondary};
    ASSERT_EQ(MigrateSchema(primary, path, log).result, EMigration::Migrated);
    EXPECT_EQ(LoadHeadlineSources(db).size(), DefaultHeadlineSources().size());

    // Setting the stored version back makes the migration run again over a table that already
    // holds the sources. The unchanged count afterwards shows that a repeated run adds no
    // duplicates.
    ASSERT_TRUE(primary.Execute("UPDATE SchemaInfo SET Value = '1' WHERE Name = 'Version'"));
    ASSERT_EQ(MigrateSchema(primary, path, log).result, EMigration::Migrated);
    EXPECT_EQ(LoadHeadlineSources(db).size(), DefaultHeadlineSources().size());
}

TEST(HeadlineSource, SavedListReadsBackInOrder)
{
    CCoreFixture f;
    std::vector<CHeadlineSource> mine = {
        {"Mine", "https://x.example/{SYMBOL}.xml", ESourceKind::Atom, true, 300},
        {"Quote", "http://{quotehost}/q?s={symbol}&d=t", ESourceKind::QuotePage, false, 0},
    };
    ASSERT_TRUE(SaveHeadlineSources(f.db, mine));
    std::vector<CHeadlineSource> stored = LoadHeadlineSources(f.db);
    // The database starts out holding the defaults, so a count of two shows that saving replaces
    // the list instead of adding to it.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(stored[0] == mine[0]);
    EXPECT_TRUE(stored[1] == mine[1]);
}

TEST(HeadlineSource, FeedAgentFollowsTheContactUnlessTheSettingsNameTheirOwn)
{
    CSettings settings;
    ApplyContact(settings, "ops@example.test");
    EXPECT_EQ(settings.contact, "ops@example.test");
    EXPECT_EQ(settings.feedUserAgent, DefaultFeedUserAgent("ops@example.test"));
    EXPECT_NE(settings.feedUserAgent.find("(+ops@example.test)"), std::string::npos);
    // An agent that was generated from the old contact is generated again, even when the new
    // contact is empty.
    ApplyContact(settings, "");
    EXPECT_EQ(settings.feedUserAgent, DefaultFeedUserAgent(""));

    // An agent that was set by hand stays as it is, while the contact itself still changes.
    settings.feedUserAgent = "MyAgent/2";
    ApplyContact(settings, "other@example.test");
    EXPECT_EQ(settings.contact, "other@example.test");
    EXPECT_EQ(settings.feedUserAgent, "MyAgent/2");
}

/*
 * Stores headlines in a real database and checks that searching, paging, retention and CSV export
 * give back the right rows. Rows go in through AddHistory or AddHistoryRows on the fixture's
 * primary connection and come back through a CHistoryReader, or ExportHistoryCsv, over its db. The
 * full-text index is filled by a separate call, IndexNewHistory, so rows can be stored but not yet
 * indexed, and a search has to find them in both states. A server database has no such index, so
 * the expectations about it depend on OnPostgres.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "CoreFixture.h"
#include "core/storage/History.h"
#include "core/util/Csv.h"

namespace {
// One time fills both publishedUtc and firstSeenUtc, so these rows cannot show which of the two a
// filter or a sort uses. The alert phrase follows the alerted flag, not the headline.
CHistoryEntry Entry(const std::string& symbol, const std::string& headline, const std::string& published,
                    bool alerted = false)
{
    CHistoryEntry e;
    e.symbol = symbol;
    e.headline = headline;
    e.publishedUtc = published;
    e.firstSeenUtc = published;
    e.timeText = "9:45am";
    e.provider = "Reuters";
    e.link = "https://example.com/" + symbol;
    e.source = "Quote page";
    e.alerted = alerted;
    e.alertPhrase = alerted ? "merger" : "";
    return e;
}

// A SQLite file's full-text index holds every row and no other, with its rank-1 check that reads the rows as well.
void ExpectIndexWhole(CDbConnection& db)
{
    if (!OnPostgres()) {
        // This insert is an FTS5 command and adds no row. It fails when the index and the rows
        // disagree, so the result of Execute is the verdict.
        EXPECT_TRUE(db.Execute("INSERT INTO HistorySearch (HistorySearch, rank) VALUES ('integrity-check', 1)"));
    }
}

std::vector<std::string> Headlines(const std::vector<CHistoryEntry>& entries)
{
    std::vector<std::string> texts;
    for (const CHistoryEntry& e : entries) {
        texts.push_back(e.headline);
    }
    return texts;
}

// Stored in this order, the rows have ids and dates that rise together, a day apart from 10 to 16
// December, so newest first is simply this list reversed. The accented letters and curly quotes
// are single Windows-1252 bytes, not UTF-8. Tests count on the positions: two alerts, at 0 and 4,
// and the word merger at 0 and 6.
const std::vector<CHistoryEntry>& Stories()
{
    static const std::vector<CHistoryEntry> stories = {
        Entry("ACME", "Acme agrees merger with Beta", "2026-12-10T14:00:00Z", true),
        Entry("ACME", "Acme shares rise 2% to $17", "2026-12-11T14:00:00Z"),
        Entry("BRK.B", "BRK.B buys more Apple shares", "2026-12-12T14:00:00Z"),
        Entry("CAFE", "Caf\xE9 chain opens 100 stores", "2026-12-13T14:00:00Z"),
        Entry("NEST", "NESTL\xC9 profit warning", "2026-12-14T14:00:00Z", true),
        Entry("AAPL", "$AAPL options active; mergers talk denied", "2026-12-15T14:00:00Z"),
        Entry("ACME", "Acme's merger talks \x93stall\x94", "2026-12-16T14:00:00Z"),
    };
    return stories;
}
} // namespace

TEST(History, FullTextAndFoldedSearchFindTheSameRows)
{
    if (OnPostgres()) {
        GTEST_SKIP() << "a server database has no full-text index; its searches are the folded ones";
    }
    // Indexed whole; indexed up to its fourth row, the rest found by their folded words until the index catches up;
    // and a database without FTS5, which has no search index, where the reader reads the folded copy alone.
    CCoreFixture indexed;
    CCoreFixture partly;
    CCoreFixture without;
    for (const char* dropped :
         {"TRIGGER HistorySearchDrop", "TRIGGER HistorySearchCatchUp", "TABLE HistorySearch", "TABLE HistoryIndexed"}) {
        ASSERT_TRUE(without.primary.Execute(std::string("DROP ") + dropped));
    }
    const std::vector<CHistoryEntry> stories = Stories();
    for (std::size_t i = 0; i < stories.size(); ++i) {
        ASSERT_TRUE(AddHistory(indexed.primary, stories[i]));
        ASSERT_TRUE(AddHistory(partly.primary, stories[i]));
        ASSERT_TRUE(AddHistory(without.primary, stories[i]));
        // Stories 0 to 3 are in by now and get indexed; 4 to 6 stay unindexed. A search for merger
        // then needs both ways at once: story 0 comes from the index and story 6 from the folded
        // words. The result 1 is not a row count, as four rows were waiting.
        if (i == 3) {
            ASSERT_EQ(IndexNewHistory(partly.primary, 100), 1);
        }
    }
    ASSERT_EQ(IndexNewHistory(indexed.primary, 100), 1);
    ASSERT_EQ(IndexNewHistory(indexed.primary, 100), 0);
    ExpectIndexWhole(indexed.primary);
    CHistoryReader fullText(indexed.db);
    CHistoryReader halfIndexed(partly.db);
    CHistoryReader folded(without.db);
    ASSERT_TRUE(fullText.UsesFullText());
    ASSERT_TRUE(halfIndexed.UsesFullText());
    ASSERT_FALSE(folded.UsesFullText());

    struct
    {
        // Words match whole unless a star ends them: merger misses mergers, merge* finds it, and
        // brk misses BRK.B, which counts as one word. Several words must all occur, but may stand
        // apart and in different fields, as reuters (the provider) and acme do; quotes ask for
        // them side by side and in order. Case and accents are folded, and the query is UTF-8
        // although the stored text is not.
        const char* query;
        std::vector<std::string> headlines; // newest first
    } cases[] = {
        {"merger", {"Acme's merger talks \x93stall\x94", "Acme agrees merger with Beta"}},
        {"MERGER", {"Acme's merger talks \x93stall\x94", "Acme agrees merger with Beta"}},
        {"merge*",
         {"Acme's merger talks \x93stall\x94", "$AAPL options active; mergers talk denied",
          "Acme agrees merger with Beta"}},
        {"brk.b", {"BRK.B buys more Apple shares"}},
        {"brk", {}},
        {"$aapl", {"$AAPL options active; mergers talk denied"}},
        {"\"merger with\"", {"Acme agrees merger with Beta"}},
        {"\"with merger\"", {}},
        {"cafe", {"Caf\xE9 chain opens 100 stores"}},
        {"CAF\xC3\x89", {"Caf\xE9 chain opens 100 stores"}},
        {"nestle profit", {"NESTL\xC9 profit warning"}},
        {"stall", {"Acme's merger talks \x93stall\x94"}},
        {"acme rise", {"Acme shares rise 2% to $17"}},
        {"reuters acme",
         {"Acme's merger talks \x93stall\x94", "Acme shares rise 2% to $17", "Acme agrees merger with Beta"}},
    };
    // A page of 50 cannot cut seven stories short, so Page and Count have to agree for each query.
    for (const auto& c : cases) {
        CHistoryFilter filter;
        filter.query = c.query;
        EXPECT_EQ(Headlines(fullText.Page(filter, 0, 50)), c.headlines) << "full text: " << c.query;
        EXPECT_EQ(Headlines(halfIndexed.Page(filter, 0, 50)), c.headlines) << "half indexed: " << c.query;
        EXPECT_EQ(Headlines(folded.Page(filter, 0, 50)), c.headlines) << "folded: " << c.query;
        EXPECT_EQ(fullText.Count(filter), static_cast<int>(c.headlines.size())) << c.query;
        EXPECT_EQ(halfIndexed.Count(filter), static_cast<int>(c.headlines.size())) << c.query;
        EXPECT_EQ(folded.Count(filter), static_cast<int>(c.headlines.size())) << c.query;
    }
    ASSERT_EQ(IndexNewHistory(partly.primary, 100), 1);
    ExpectIndexWhole(partly.primary);
}

TEST(History, FiltersAndPagesNewestFirst)
{
    CCoreFixture f;
    for (const CHistoryEntry& e : Stories()) {
        ASSERT_TRUE(AddHistory(f.primary, e));
    }
    CHistoryReader reader(f.db);
    CHistoryFilter all;
    EXPECT_EQ(reader.Count(all), 7);
    // Skips the two newest rows (stories 6 and 5) and takes the next two, 4 and 3.
    std::vector<CHistoryEntry> second = reader.Page(all, 2, 2);
    EXPECT_EQ(Headlines(second),
              (std::vector<std::string>{"NESTL\xC9 profit warning", "Caf\xE9 chain opens 100 stores"}));

    CHistoryFilter acme;
    // The symbol matches whatever its case. Of the three ACME stories, the one of 10 December lies
    // before the range and the one of 16 December, at 14:00, after its end at midnight, which
    // leaves story 1.
    acme.symbol = "acme";
    acme.fromUtc = "2026-12-11T00:00:00Z";
    acme.toUtc = "2026-12-16T00:00:00Z";
    EXPECT_EQ(Headlines(reader.Page(acme, 0, 10)), (std::vector<std::string>{"Acme shares rise 2% to $17"}));
    CHistoryFilter alerts;
    alerts.alertsOnly = true;
    EXPECT_EQ(reader.Count(alerts), 2);

    // Every field comes back as stored.
    CHistoryEntry back = reader.Page(acme, 0, 1).at(0);
    CHistoryEntry sent = Stories()[1];
    EXPECT_EQ(back.symbol, sent.symbol);
    EXPECT_EQ(back.timeText, sent.timeText);
    EXPECT_EQ(back.provider, sent.provider);
    EXPECT_EQ(back.link, sent.link);
    EXPECT_EQ(back.source, sent.source);
    EXPECT_EQ(back.firstSeenUtc, sent.firstSeenUtc);
    EXPECT_TRUE(back.shown);
    EXPECT_FALSE(back.alerted);
}

TEST(History, AManyRowedCommitKeepsEveryRowInOrderAndIndexed)
{
    // 117 rows take statements of 64, 32, 16 and 5 rows.
    CCoreFixture f;
    std::vector<CHistoryEntry> rows;
    for (int i = 0; i < 117; ++i) {
        // All rows share one published time, so only the order they were given in can decide the
        // order checked below. Row 100 falls into the third insert statement, which holds rows 96
        // to 111.
        rows.push_back(
            Entry("ACME", "Story number" + std::to_string(i) + (i == 100 ? " zeppelin" : ""), "2026-12-10T14:00:00Z"));
    }
    ASSERT_TRUE(f.primary.BeginTransaction());
    ASSERT_TRUE(AddHistoryRows(f.primary, rows));
    ASSERT_TRUE(f.primary.Commit());
    CHistoryReader reader(f.db);
    ASSERT_EQ(reader.Count({}), 117);
    // Newest first: the last row given has the highest id.
    std::vector<CHistoryEntry> page = reader.Page({}, 0, 117);
    for (int i = 0; i < 117; ++i) {
        ASSERT_EQ(page[116 - i].headline, rows[i].headline);
    }
    CHistoryFilter zeppelin;
    zeppelin.query = "zeppelin";
    // Found before the rows are indexed, and after: in commits of 50 rows, the last of them part of one.
    for (int commit = 0; commit < 4; ++commit) {
        EXPECT_EQ(Headlines(reader.Page(zeppelin, 0, 10)), (std::vector<std::string>{"Story number100 zeppelin"}));
        // With 117 rows the calls index 50, 50 and 17 rows and return 1 each; the fourth finds
        // nothing and returns 0. Row 100 is in the third commit, so the first three searches find
        // it unindexed and the last one through the index.
        EXPECT_EQ(IndexNewHistory(f.primary, 50), OnPostgres() || commit == 3 ? 0 : 1);
    }
    ExpectIndexWhole(f.primary);
}

TEST(History, RetentionDeletesOlderRowsAndTheirIndexEntries)
{
    CCoreFixture f;
    for (const CHistoryEntry& e : Stories()) {
        ASSERT_TRUE(AddHistory(f.primary, e));
    }
    // Of the four rows deleted, two are indexed and two not yet.
    IndexNewHistory(f.primary, 2);
    // The cut-off is midnight, so the stories of 10 to 13 December go and the three from 14
    // December on stay.
    ASSERT_TRUE(DeleteHistoryBefore(f.db, "2026-12-14T00:00:00Z"));
    CHistoryReader reader(f.db);
    EXPECT_EQ(reader.Count({}), 3);
    CHistoryFilter merger;
    merger.query = "merger";
    // Searches once with the remaining rows unindexed and once after they have been indexed. Story
    // 0 also held the word merger and was indexed before its deletion, so it must not turn up in
    // either pass.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(Headlines(reader.Page(merger, 0, 10)),
                  (std::vector<std::string>{"Acme's merger talks \x93stall\x94"}));
        IndexNewHistory(f.primary, 100);
    }
    ExpectIndexWhole(f.primary);
}

TEST(History, CsvExportReadsBackFieldForField)
{
    CCoreFixture f;
    // Holds each thing that could break a CSV field: a comma, quotes and a line break, besides two
    // Windows-1252 bytes that have to come out as UTF-8.
    CHistoryEntry tricky = Entry("ACME", "Acme, \"the\" best\nsecond line \x80 caf\xE9", "2026-12-17T09:30:00Z", true);
    tricky.provider = "Dow, Jones";
    ASSERT_TRUE(AddHistory(f.primary, tricky));
    ASSERT_TRUE(AddHistory(f.primary, Entry("BRK.B", "plain", "2026-12-16T09:30:00Z")));
    std::ostringstream out;
    std::vector<int> progress;
    std::string error;
    // The callback's answer decides whether the export goes on. The comma operator is there
    // because push_back returns nothing: it records the count, then gives true.
    ASSERT_TRUE(ExportHistoryCsv(
        f.db, {}, out, [&](int done, int) { return progress.push_back(done), true; }, error))
        << error;
    CCsvTable table = ParseCsv(out.str());
    ASSERT_EQ(table.error, "");
    ASSERT_EQ(table.records.size(), 3u);
    EXPECT_EQ(table.records[0],
              (std::vector<std::string>{"Symbol", "Published", "Headline", "Provider", "Source", "Link", "Alert"}));
    EXPECT_EQ(table.records[1],
              (std::vector<std::string>{"ACME", "2026-12-17T09:30:00Z",
                                        "Acme, \"the\" best\nsecond line \xE2\x82\xAC caf\xC3\xA9", "Dow, Jones",
                                        "Quote page", "https://example.com/ACME", "merger"}));
    // Stored second but dated a day earlier, this row comes after the other one. Without an alert
    // its last column is empty.
    EXPECT_EQ(table.records[2][0], "BRK.B");
    EXPECT_EQ(table.records[2][6], "");
    // One report for both rows, not one for each.
    EXPECT_EQ(progress, std::vector<int>{2});

    std::ostringstream cancelled;
    EXPECT_FALSE(ExportHistoryCsv(
        f.db, {}, cancelled, [](int, int) { return false; }, error));
    EXPECT_EQ(error, "the export was cancelled");
}

TEST(History, IsoTimesSortAsTheyRead)
{
    // Each part is padded to a fixed width, so comparing two such texts compares the times. The
    // date ranges and the retention cut-off above are given as texts of this form.
    EXPECT_EQ(IsoUtc(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(IsoUtc(1797603900), "2026-12-18T14:25:00Z");
}

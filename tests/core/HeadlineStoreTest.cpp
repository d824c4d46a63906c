/*
 * Checks how the headline store decides that an item is already known, and what reaches the NEWS
 * and History tables when items are stored singly, in pages, or by two copies at once. The tests
 * build entries with MakeEntry, pass them through Store or StoreItems, and read the result back
 * with CHistoryReader or direct counts. Items between BeginPage and CommitPage share one
 * transaction, while BeginLookups starts a new round of asking what is seen. The fixture's log is
 * part of the result: an empty log means that no failure was reported, and tests that provoke a
 * failure look for its text there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "core/headlines/HeadlineStore.h"
#include "core/storage/History.h"
#include "core/storage/TableOps.h"
#include "core/util/TextHash.h"

namespace {

// Fills just the fields that identify an item. Without an itemId the feed rule has the text alone
// to go by, which several cases below depend on.
CHeadlineItem Item(const std::string& headline, const std::string& link, const std::string& itemId = "")
{
    CHeadlineItem item;
    item.headline = headline;
    item.link = link;
    item.itemId = itemId;
    return item;
}

TEST(HeadlineStore, SeenRules)
{
    CCoreFixture f;
    CHeadlineStore store(f.db);
    auto entry = [](const std::string& symbol, const CHeadlineItem& item, ESeenRule rule) {
        return CHeadlineStore::MakeEntry(symbol, item, "test", rule);
    };
    // The three rows the cases are measured against: one with a link and no id, one with both, one
    // with neither. The third argument of Store is whether the item was shown, the fourth when it
    // was first seen, in seconds since 1970.
    ASSERT_TRUE(store.Store(entry("IBM", Item("ab: IBM rises", "http://n/1"), ESeenRule::QuotePage), true, 0));
    ASSERT_TRUE(store.Store(entry("IBM", Item("Feed story", "http://f/1", "guid-1"), ESeenRule::Feed), true, 0));
    ASSERT_TRUE(store.Store(entry("IBM", Item("No link, no id", ""), ESeenRule::Feed), false, 0));

    struct CCase
    {
        const char* name;
        std::string symbol;
        CHeadlineItem item;
        ESeenRule rule;
        bool seen;
    };
    const std::vector<CCase> cases = {
        {"quote: same symbol, value and link", "ibm", Item("ab: IBM rises", "HTTP://N/1"), ESeenRule::QuotePage, true},
        {"quote: same value, other text and link", "IBM", Item("ca: IBM rises", "http://n/2"), ESeenRule::QuotePage,
         false},
        {"quote: same text, other link", "IBM", Item("ab: IBM rises", "http://n/9"), ESeenRule::QuotePage, false},
        {"quote: other symbol", "MSFT", Item("ab: IBM rises", "http://n/1"), ESeenRule::QuotePage, false},
        {"feed: same item id, other text", "IBM", Item("Feed story, updated", "http://f/2", "guid-1"), ESeenRule::Feed,
         true},
        {"feed: same text from another source", "IBM", Item("ab: IBM rises", "http://other/x", "guid-9"),
         ESeenRule::Feed, true},
        {"feed: same news value, other text", "IBM", Item("ca: IBM rises", "http://n/1", "guid-8"), ESeenRule::Feed,
         false},
        {"feed: no id, same text", "IBM", Item("No link, no id", ""), ESeenRule::Feed, true},
        {"feed: no id, other text", "IBM", Item("Another", ""), ESeenRule::Feed, false},
        {"feed: same id for another symbol", "MSFT", Item("Feed story", "http://f/1", "guid-1"), ESeenRule::Feed,
         false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store.IsSeen(entry(c.symbol, c.item, c.rule)), c.seen);
    }
    // Feed items without a link do not collide on the unique (symbol, news value, link) index.
    EXPECT_TRUE(store.Store(entry("IBM", Item("Another", ""), ESeenRule::Feed), true, 0));
    EXPECT_EQ(f.LogText(), "");
}

// The store may remember that a symbol has no rows, but no longer than until the next
// BeginLookups. Rows it inserts itself must show at once; those of another connection may wait for
// the next round.
TEST(HeadlineStore, ASymbolNewsHoldsNothingForIsAskedOncePerPageAndRowsStoredSinceAreSeen)
{
    CCoreFixture f;
    // Stands in for another running copy: a database object whose two roles both use the fixture's
    // second connection, so its rows arrive without the store named mine being told.
    CDatabase other(f.secondary, f.secondary);
    CHeadlineStore mine(f.db);
    CHeadlineStore theirs(other);
    auto entry = [](const std::string& symbol, const std::string& headline, ESeenRule rule) {
        return CHeadlineStore::MakeEntry(symbol, Item(headline, "http://n/" + headline), "test", rule);
    };
    const CNewsEntry ibm = entry("IBM", "one", ESeenRule::QuotePage);
    const CNewsEntry msft = entry("MSFT", "two", ESeenRule::Feed);

    mine.BeginLookups();
    EXPECT_FALSE(mine.IsSeen(ibm));
    EXPECT_FALSE(mine.IsSeen(msft));
    // Its own row is seen at once, on the same page.
    EXPECT_TRUE(mine.Store(ibm, true, 0).inserted);
    EXPECT_TRUE(mine.IsSeen(ibm));
    // Stored by another copy meanwhile: the next page's lookups ask again.
    ASSERT_TRUE(theirs.Store(msft, true, 0).inserted);
    mine.BeginLookups();
    EXPECT_TRUE(mine.IsSeen(msft));
    // Now that MSFT has a row, the answer must again depend on the item: a known symbol does not
    // make its other headlines seen.
    EXPECT_FALSE(mine.IsSeen(entry("MSFT", "three", ESeenRule::Feed)));
    // Emptied, the symbols' items are unseen again.
    ASSERT_TRUE(f.db.Execute(Sql::kNewsDeleteAll));
    // The rows were deleted behind the store's back, so a new round has to begin before it can
    // notice.
    mine.BeginLookups();
    EXPECT_FALSE(mine.IsSeen(ibm));
    EXPECT_FALSE(mine.IsSeen(msft));
    EXPECT_EQ(f.LogText(), "");
}

// Symbols handed to LearnSymbolsWithoutNews are answered as unseen without a query, and unlike an
// ordinary empty answer this outlasts BeginLookups. Storing an item of such a symbol, or
// announcing one through AddUnsettled, ends that. Until then a row from another copy goes
// unnoticed by IsSeen, and the insert is what catches the duplicate.
TEST(HeadlineStore, SymbolsFoundEmptyAtSetUpGoUnaskedUntilAnItemOfTheirsIsGivenToBeStored)
{
    CCoreFixture f;
    CDatabase other(f.secondary, f.secondary);
    CHeadlineStore mine(f.db);
    CHeadlineStore theirs(other);
    auto entry = [](const std::string& symbol, const std::string& headline) {
        return CHeadlineStore::MakeEntry(symbol, Item(headline, "http://n/" + headline), "test", ESeenRule::QuotePage);
    };
    for (const char* symbol : {"IBM", "msft", "AAPL"}) {
        AddSecurityRow(f.db, "Technology", "Software", symbol, symbol);
    }
    AddSecurityRow(f.db, "Energy", "Oil", "XOM", "XOM");
    // Stored as "ibm" while the security is "IBM": the query for symbols without news has to match
    // them regardless of case, or IBM would wrongly appear in its result.
    ASSERT_TRUE(theirs.Store(entry("ibm", "one"), true, 0).inserted);
    std::vector<std::string> without =
        f.db.ReadTexts(Sql::kSectorSecuritiesWithoutNews, {"technology"}, 1, Sql::kSymbolCapacity);
    // Sorted so that the check does not depend on the order of the query's rows. Upper case sorts
    // before lower case, hence AAPL before msft. XOM is absent because it belongs to another
    // sector.
    std::sort(without.begin(), without.end());
    ASSERT_EQ(without, (std::vector<std::string>{"AAPL", "msft"}));
    for (const char* symbol : {"IBM", "zzz"}) {
        ASSERT_TRUE(f.db.Execute(Sql::kCustomInsert, {symbol}));
    }
    EXPECT_EQ(f.db.ReadTexts(Sql::kCustomWithoutNews, {}, 1, Sql::kSymbolCapacity), (std::vector<std::string>{"zzz"}));
    // MSFT is given in upper case although the security row says msft. IBM is left out, so its
    // lookup still goes to the database and finds "one".
    mine.LearnSymbolsWithoutNews({"AAPL", "MSFT"});

    mine.BeginLookups();
    EXPECT_TRUE(mine.IsSeen(entry("IBM", "one")));
    // Stored by another copy since the set-up: its row is met at the insert, which counts the item as seen.
    ASSERT_TRUE(theirs.Store(entry("MSFT", "two"), true, 0).inserted);
    // False although the row exists, which shows that no query was made for MSFT. Callers must
    // therefore not take false as proof that the insert will add a row.
    EXPECT_FALSE(mine.IsSeen(entry("MSFT", "two")));
    const CStoreOutcome again = mine.Store(entry("MSFT", "two"), true, 0);
    EXPECT_TRUE(again.ran);
    EXPECT_FALSE(again.inserted);
    // No BeginLookups comes between the insert and this check: Store itself put MSFT back among
    // the symbols that are asked for.
    EXPECT_TRUE(mine.IsSeen(entry("MSFT", "two")));
    // Given to a store on another thread, committed there and taken back: asked for again.
    mine.AddUnsettled({{entry("AAPL", "three"), true}});
    ASSERT_TRUE(theirs.Store(entry("AAPL", "three"), true, 0).inserted);
    // Taking the item back must not restore the belief that AAPL is empty, since the item may have
    // been committed in the meantime. The next round finds "three" and still reports "four" as
    // unseen.
    mine.DropOldestUnsettled();
    mine.BeginLookups();
    EXPECT_TRUE(mine.IsSeen(entry("AAPL", "three")));
    EXPECT_FALSE(mine.IsSeen(entry("AAPL", "four")));
    EXPECT_EQ(f.LogText(), "");
}

// Follows one item with all its fields filled and one with few through to History, and checks that
// alerts are recorded on the row already written.
TEST(HeadlineStore, AStoredItemLandsInHistoryWithEveryField)
{
    CCoreFixture f;
    CHeadlineStore store(f.db);
    CHeadlineItem item = Item("Acme agrees merger", "https://n/1", "guid-1");
    item.provider = "Reuters";
    item.timeText = "Dec 12";
    item.publishedUtc = 1797000000;
    CNewsEntry entry = CHeadlineStore::MakeEntry("ACME", item, "Finance headlines", ESeenRule::Feed);
    ASSERT_TRUE(store.Store(entry, false, 1797600000));
    store.MarkAlerted(entry, "merger");
    // The second phrase must not replace the first: the row is expected to keep "merger".
    store.MarkAlerted(entry, "agrees");
    // An item without its own time is published when first seen.
    ASSERT_TRUE(store.Store(
        CHeadlineStore::MakeEntry("ACME", Item("No time", "https://n/2"), "Quote page", ESeenRule::QuotePage), true,
        1797600060));

    CHistoryReader reader(f.db);
    std::vector<CHistoryEntry> rows = reader.Page({}, 0, 10);
    ASSERT_EQ(rows.size(), 2u);
    // Page returns the newest row first, so the item first seen at 1797600000 comes after the one
    // seen 60 seconds later.
    const CHistoryEntry& first = rows[1];
    EXPECT_EQ(first.symbol, "ACME");
    EXPECT_EQ(first.publishedUtc, IsoUtc(1797000000));
    EXPECT_EQ(first.firstSeenUtc, IsoUtc(1797600000));
    EXPECT_EQ(first.timeText, "Dec 12");
    EXPECT_EQ(first.headline, "Acme agrees merger");
    EXPECT_EQ(first.provider, "Reuters");
    EXPECT_EQ(first.link, "https://n/1");
    EXPECT_EQ(first.source, "Finance headlines");
    EXPECT_FALSE(first.shown);
    EXPECT_TRUE(first.alerted);
    EXPECT_EQ(first.alertPhrase, "merger");
    EXPECT_EQ(rows[0].publishedUtc, IsoUtc(1797600060));
    EXPECT_TRUE(rows[0].shown);
    EXPECT_FALSE(rows[0].alerted);
}

// A page's History rows have to come out in the order stored, with their own time and shown flag,
// whatever the number of items. The sizes cover a single row, a small group, and a page that has
// to be split over several statements.
TEST(HeadlineStore, APagesItemsReachHistoryTogetherInTheirOrder)
{
    // One item, a few, and more than one statement takes.
    for (const int items : {1, 3, 65}) {
        SCOPED_TRACE(items);
        CCoreFixture f;
        CHeadlineStore store(f.db);
        store.BeginPage();
        for (int i = 0; i < items; ++i) {
            const CNewsEntry entry =
                CHeadlineStore::MakeEntry("IBM", Item("Story " + std::to_string(i), "http://n/" + std::to_string(i)),
                                          "Quote page", ESeenRule::QuotePage);
            // Even items are shown and odd ones are not, and the times rise by a second. A row
            // written with its neighbour's values would therefore fail one of the checks below.
            ASSERT_TRUE(store.Store(entry, i % 2 == 0, 1797600000 + i));
        }
        ASSERT_TRUE(store.CommitPage());

        CHistoryReader reader(f.db);
        const std::vector<CHistoryEntry> rows = reader.Page({}, 0, 100);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(items));
        for (int i = 0; i < items; ++i) {
            const CHistoryEntry& row = rows[items - 1 - i]; // newest first
            EXPECT_EQ(row.headline, "Story " + std::to_string(i));
            EXPECT_EQ(row.firstSeenUtc, IsoUtc(1797600000 + i));
            EXPECT_EQ(row.shown, i % 2 == 0);
        }
        CHistoryFilter last;
        // Searches for the last item's number, "story 64" on the page of 65, to show that the
        // final row of the last statement is searchable too. The lower-case query also has to
        // match "Story".
        last.query = "story " + std::to_string(items - 1);
        EXPECT_EQ(reader.Count(last), 1);
        EXPECT_EQ(f.LogText(), "");
    }
}

// StoreItems takes a whole page and moves the shown entries into toShow, while their History rows
// are not written before CommitPage. Both vectors have to stay alive until then, because the rows
// still refer to the texts.
TEST(HeadlineStore, APageGivenWholeKeepsEveryTextOfItsHistoryRowsAndHandsOverTheShownOnes)
{
    // The rows are written at the commit from the texts where they are, those of the shown items moved to toShow
    // meanwhile: short texts (held inside the string) and long ones, rows made ahead on another thread or not.
    for (const bool madeAhead : {false, true}) {
        SCOPED_TRACE(madeAhead);
        CCoreFixture f;
        CHeadlineStore store(f.db);
        std::vector<CPendingItem> items;
        for (int i = 0; i < 3; ++i) {
            // Item 1 differs from its neighbours in three ways: its headline and provider are
            // short, and it is not shown. Item 2 has no publication time, so its row must take the
            // first-seen time, 1797600000, instead.
            CHeadlineItem item =
                Item(i == 1 ? "Up" : "A long headline, number " + std::to_string(i), "http://n/" + std::to_string(i));
            item.provider = i == 1 ? "AP" : "A provider with a long name";
            item.timeText = "9:3" + std::to_string(i) + "AM";
            item.publishedUtc = i == 2 ? 0 : 1797000000 + i;
            items.push_back({CHeadlineStore::MakeEntry("IBM", item, "Quote page", ESeenRule::QuotePage), i != 1});
        }
        if (madeAhead) {
            // Made before BeginPage, with the same first-seen time that StoreItems gets below. The
            // results must be identical whether or not this step ran.
            store.MakeHistoryRows(items, 1797600000);
        }
        std::vector<CNewsEntry> toShow;
        store.BeginPage();
        ASSERT_TRUE(store.StoreItems(items, false, 1797600000, toShow));
        ASSERT_TRUE(store.CommitPage());

        // Items 0 and 2, in page order; item 1 was not to be shown and is not handed over, but
        // still gets its History row.
        ASSERT_EQ(toShow.size(), 2u);
        EXPECT_EQ(toShow[0].item.headline, "A long headline, number 0");
        EXPECT_EQ(toShow[1].item.headline, "A long headline, number 2");
        const std::vector<CHistoryEntry> rows = CHistoryReader(f.db).Page({}, 0, 10);
        ASSERT_EQ(rows.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const CHistoryEntry& row = rows[2 - i]; // newest first
            EXPECT_EQ(row.symbol, "IBM");
            EXPECT_EQ(row.headline, i == 1 ? "Up" : "A long headline, number " + std::to_string(i));
            EXPECT_EQ(row.provider, i == 1 ? "AP" : "A provider with a long name");
            EXPECT_EQ(row.link, "http://n/" + std::to_string(i));
            EXPECT_EQ(row.timeText, "9:3" + std::to_string(i) + "AM");
            EXPECT_EQ(row.source, "Quote page");
            EXPECT_EQ(row.firstSeenUtc, IsoUtc(1797600000));
            EXPECT_EQ(row.publishedUtc, IsoUtc(i == 2 ? 1797600000 : 1797000000 + i));
            EXPECT_EQ(row.shown, i != 1);
        }
        CHistoryFilter words;
        // The words come from two fields of one row, "provider" from the provider's name and
        // "number 2" from the headline. Item 1 has neither, and item 0 has the wrong number.
        words.query = "provider number 2";
        EXPECT_EQ(CHistoryReader(f.db).Count(words), 1);
        EXPECT_EQ(f.LogText(), "");
    }
}

// History is secondary to NEWS. When its insert fails, Store still reports success and the item
// counts as seen, so it would not be stored again; the loss shows in the log alone.
TEST(HeadlineStore, AFailedHistoryRowIsLoggedAndNewsKeepsItsRow)
{
    CCoreFixture f;
    ASSERT_TRUE(RefuseAllInserts(f.primary, "History", "history refused"));
    CHeadlineStore store(f.db);
    CNewsEntry entry =
        CHeadlineStore::MakeEntry("IBM", Item("IBM rises", "http://n/1"), "Quote page", ESeenRule::QuotePage);
    EXPECT_TRUE(store.Store(entry, true, 1797600000));
    EXPECT_TRUE(store.IsSeen(entry));
    EXPECT_NE(f.LogText().find("history refused"), std::string::npos);
    EXPECT_EQ(CHistoryReader(f.db).Count({}), 0);
}

// Rows waiting for History must be dropped with the page that failed. If they were carried over,
// the refused row would make the second page fail as well and "Next" would be missing.
TEST(HeadlineStore, APageWhoseHistoryRowsFailedLeavesNoneOfThemToTheNextPage)
{
    CCoreFixture f;
    ASSERT_TRUE(RefuseInserts(f.primary, "History", "Headline", "Refused"));
    CHeadlineStore store(f.db);
    // An ASSERT inside a lambda leaves just the lambda, so after a failure here the test body runs
    // on to its own checks.
    auto page = [&](const std::vector<std::string>& headlines) {
        store.BeginPage();
        for (const std::string& headline : headlines) {
            ASSERT_TRUE(store.Store(CHeadlineStore::MakeEntry("IBM", Item(headline, "http://n/" + headline),
                                                              "Quote page", ESeenRule::QuotePage),
                                    true, 1797600000));
        }
        ASSERT_TRUE(store.CommitPage());
    };
    page({"Kept", "Refused"});
    page({"Next"});
    // One refusal in the log means the failed rows were not tried a second time. NEWS, read over
    // the second connection, still has all three items, so both pages were committed.
    EXPECT_EQ(f.LogCount("refused"), 1);
    EXPECT_EQ(f.db.Count({"SELECT COUNT(*) FROM NEWS", EConnection::Secondary}), 3);
    const std::vector<CHistoryEntry> rows = CHistoryReader(f.db).Page({}, 0, 10);
    ASSERT_EQ(rows.size(), 1u); // a page goes into History by one statement
    EXPECT_EQ(rows.front().headline, "Next");
}

// The first copy commits its item before the second tries. A duplicate is an ordinary outcome: the
// statement ran, nothing was inserted, the page still commits and the log stays empty.
TEST(HeadlineStore, AnItemAnotherCopyStoredFirstIsSeenAndNoFailure)
{
    // Whether the second item goes in depends on the rule. A changed link makes a new quote page
    // item, while a feed item with the same id or the same text is refused even when its link
    // differs.
    struct CCase
    {
        const char* name;
        CHeadlineItem first;
        CHeadlineItem second;
        ESeenRule rule;
        bool secondInserted;
    };
    const std::vector<CCase> cases = {
        {"quote: same symbol, value and link", Item("IBM rises", "http://n/1"), Item("IBM rises", "HTTP://N/1"),
         ESeenRule::QuotePage, false},
        {"quote: same text, other link", Item("IBM rises", "http://n/1"), Item("IBM rises", "http://n/2"),
         ESeenRule::QuotePage, true},
        {"feed: same item id, other link and text", Item("IBM rises", "http://f/1", "guid-1"),
         Item("IBM rises, updated", "http://f/2", "guid-1"), ESeenRule::Feed, false},
        {"feed: same text, other id", Item("IBM rises", "http://f/1", "guid-1"), Item("IBM rises", "", "guid-2"),
         ESeenRule::Feed, false},
        {"feed: other id and text", Item("IBM rises", "http://f/1", "guid-1"), Item("IBM falls", "http://f/2", "g-2"),
         ESeenRule::Feed, true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCoreFixture f;
        // Two copies, each with a connection of its own.
        CDatabase other(f.secondary, f.secondary);
        CHeadlineStore mine(f.db);
        CHeadlineStore theirs(other);
        const CStoreOutcome first = theirs.Store(CHeadlineStore::MakeEntry("IBM", c.first, "test", c.rule), true, 0);
        EXPECT_TRUE(first);
        EXPECT_TRUE(first.inserted);
        // The second copy inserts inside an open page, so the conflict must not spoil the
        // transaction it happens in.
        mine.BeginPage();
        const CStoreOutcome second = mine.Store(CHeadlineStore::MakeEntry("IBM", c.second, "test", c.rule), true, 0);
        EXPECT_TRUE(mine.CommitPage());
        EXPECT_TRUE(second);
        EXPECT_EQ(second.inserted, c.secondInserted);
        // A refused duplicate must leave no History row either, so the count is 1 unless the
        // second item went in.
        EXPECT_EQ(CHistoryReader(f.db).Count({}), c.secondInserted ? 2 : 1);
        EXPECT_EQ(f.LogText(), "");
    }
}

// The database refuses story 2 out of three. The failure must be undone on its own, leaving the
// transaction usable for story 3 and for the commit.
TEST(HeadlineStore, AFailedItemMidPageUndoesOnlyItselfAndThoseBeforeItAreCommittedAndFound)
{
    CCoreFixture f;
    ASSERT_TRUE(RefuseInserts(f.primary, "NEWS", "url", "http://n/2"));
    CHeadlineStore store(f.db);
    auto entry = [](int i) {
        return CHeadlineStore::MakeEntry("IBM",
                                         Item("Quarter story " + std::to_string(i), "http://n/" + std::to_string(i)),
                                         "Quote page", ESeenRule::QuotePage);
    };
    store.BeginPage();
    // Outcomes are collected and compared after the commit, because an ASSERT on the expected
    // failure of story 2 would end the test too early.
    std::vector<bool> ran;
    std::vector<bool> inserted;
    for (int i = 1; i <= 3; ++i) {
        const CStoreOutcome outcome = store.Store(entry(i), true, 1797600000 + i);
        ran.push_back(outcome.ran);
        inserted.push_back(outcome.inserted);
    }
    // The page's first item again: there already, inside the same transaction.
    const CStoreOutcome again = store.Store(entry(1), true, 1797600009);
    EXPECT_TRUE(again);
    EXPECT_FALSE(again.inserted);
    ASSERT_TRUE(store.CommitPage());
    EXPECT_EQ(ran, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(inserted, (std::vector<bool>{true, false, true}));

    // The other connection sees only what was committed.
    CHistoryReader reader(f.db);
    // ShownSince lists the oldest row first, the reverse of Page, so story 1 comes before story 3.
    const std::vector<CHistoryEntry> rows = reader.ShownSince(IsoUtc(0));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].headline, "Quarter story 1");
    EXPECT_EQ(rows[1].headline, "Quarter story 3");
    EXPECT_EQ(f.db.Count({"SELECT COUNT(*) FROM NEWS", EConnection::Secondary}), 2);
    CHistoryFilter words;
    words.query = "quarter story";
    EXPECT_EQ(reader.Count(words), 2);
    words.query = "story 3";
    EXPECT_EQ(reader.Count(words), 1);
    EXPECT_EQ(f.LogCount("refused"), 1);
}

// Compiling a statement anew for each item would be wasted work. The test stores two pages of
// three items and then asks SQLite which statements it holds: one for NEWS and one for History are
// expected.
TEST(HeadlineStore, ItsWritesAreCompiledOncePerConnection)
{
    CCoreFixture f;
    if (OnPostgres()) {
        GTEST_SKIP() << "the SQLite driver's own statements";
    }
    // Selects no rows on purpose: it succeeds if the table can be queried at all, which depends on
    // how SQLite was built.
    if (!f.primary.Probe("SELECT run FROM sqlite_stmt WHERE 1 = 0")) {
        GTEST_SKIP() << "SQLite built without its table of compiled statements";
    }
    CHeadlineStore store(f.db);
    for (int page = 0; page < 2; ++page) {
        store.BeginPage();
        for (int i = 0; i < 3; ++i) {
            // Numbers run from 0 to 5 over both pages, so no item is a duplicate and all six
            // inserts add a row.
            const std::string n = std::to_string(page * 3 + i);
            ASSERT_TRUE(store.Store(CHeadlineStore::MakeEntry("IBM", Item("Story " + n, "http://n/" + n), "Quote page",
                                                              ESeenRule::QuotePage),
                                    true, 1797600000));
        }
        ASSERT_TRUE(store.CommitPage());
    }
    // SQLite lists the statements the connection holds compiled, with how often each ran (counted by SQLite, which
    // may count a run the driver ends twice).
    auto runs = [&](const std::string& pattern) {
        std::vector<int> counts;
        // The pattern is bound as a parameter, so this query's own text does not contain it and
        // the query is not counted among the matches.
        for (const std::string& run :
             f.db.ReadTexts({"SELECT run FROM sqlite_stmt WHERE sql LIKE ?", EConnection::Primary}, {pattern}, 1, 16)) {
            counts.push_back(std::stoi(run));
        }
        return counts;
    };
    const std::vector<int> news = runs("%INSERT INTO NEWS%");
    ASSERT_EQ(news.size(), 1u);
    // At least one run per item for NEWS, but one per page for History, whose rows are written
    // together at the commit. These are lower bounds because a run may be counted twice.
    EXPECT_GE(news[0], 6);
    const std::vector<int> history = runs("%INSERT INTO History%");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_GE(history[0], 2);
}

// Sixteen hex digits are the first 8 of the digest's 32 bytes. Comparing with known digests fixes
// both the byte order and the lower-case digits.
TEST(HeadlineStore, TextHashIsTheStartOfSha256)
{
    EXPECT_EQ(TextHash64(""), "e3b0c44298fc1c14");
    EXPECT_EQ(TextHash64("abc"), "ba7816bf8f01cfea");
}

} // namespace

// Stored on the window thread, rows are indexed for search with the page that brings a batch of them; a search
// finds those in between as well.
TEST(HeadlineStore, HistoryRowsAreIndexedInBatchesAndFoundBeforeThen)
{
    CCoreFixture f;
    CHeadlineStore store(f.db);
    CHistoryReader reader(f.db);
    CHistoryFilter zeppelin;
    zeppelin.query = "zeppelin";
    // Gives 1 when the recorded position has reached the newest History row and 0 when later rows
    // are still waiting.
    const auto indexed = [&f] {
        return f.db.Count(
            {"SELECT COUNT(*) FROM HistoryIndexed WHERE UpToId = (SELECT MAX(Id) FROM History)", EConnection::Primary});
    };
    // Runs one row past a full batch, so the index is seen catching up at the batch size and
    // falling behind again with the next row.
    for (std::size_t i = 1; i <= CHeadlineStore::kRowsIndexedTogether + 1; ++i) {
        const std::string headline = "Story " + std::to_string(i) + " zeppelin";
        ASSERT_TRUE(store.Store(CHeadlineStore::MakeEntry("IBM", Item(headline, "http://n/" + std::to_string(i)),
                                                          "test", ESeenRule::QuotePage),
                                true, 0));
        // The search must find all i rows after each insert, whether the index has reached them or
        // not.
        ASSERT_EQ(reader.Count(zeppelin), static_cast<int>(i));
        if (!OnPostgres()) {
            EXPECT_EQ(indexed(), i == CHeadlineStore::kRowsIndexedTogether ? 1 : 0) << i;
        }
    }
    if (!OnPostgres()) {
        // Exactly one row was left over from the loop. Once it is indexed, the search table's own
        // integrity check confirms that the index agrees with its content.
        ASSERT_EQ(IndexNewHistory(f.primary, 100), 1);
        EXPECT_TRUE(f.primary.Execute("INSERT INTO HistorySearch (HistorySearch, rank) VALUES ('integrity-check', 1)"));
    }
}

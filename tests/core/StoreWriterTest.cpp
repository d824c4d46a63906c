#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "core/headlines/StoreWriter.h"

namespace {

CPageToStore Page(const std::string& symbol, const std::vector<std::string>& headlines)
{
    CPageToStore page;
    for (const std::string& headline : headlines) {
        CHeadlineItem item;
        item.headline = headline;
        item.link = "http://127.0.0.1/a/" + symbol + "/" + headline;
        item.timeText = "9:45am";
        page.items.push_back({CHeadlineStore::MakeEntry(symbol, item, "Quote page", ESeenRule::QuotePage), true});
    }
    return page;
}

std::vector<std::string> Shown(const CPageToStore& page)
{
    std::vector<std::string> shown;
    for (const CNewsEntry& entry : page.toShow) {
        shown.push_back(entry.symbol + " " + entry.item.headline);
    }
    return shown;
}

int Rows(const std::string& path, const std::string& sql)
{
    CCoreFixture reader;
    CDbConnection connection(reader.log, reader.store.connection, "");
    CDatabase db(connection, connection);
    return connection.Connect(path) ? db.Count({sql.c_str(), EConnection::Primary}) : -1;
}

// The oldest page given, once committed, as the job takes it when the writer's wake comes.
CPageToStore Oldest(CStoreWriter& writer)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::optional<CPageToStore> page = writer.TakeStored();
    while (!page && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        page = writer.TakeStored();
    }
    return page ? std::move(*page) : CPageToStore{};
}

// The writer is for a file's store only.
class StoreWriter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (OnPostgres()) {
            GTEST_SKIP() << "a file's store only";
        }
    }
    CCoreFixture core;
};

} // namespace

TEST_F(StoreWriter, PagesAreAnsweredInOrderAndAllGivenIsWrittenBeforeItEnds)
{
    {
        CStoreWriter writer(core.log, core.store.connection, "", core.dbPath, core.waker);
        ASSERT_TRUE(writer.Start());
        writer.Submit(Page("IBM", {"One", "Two"}));
        writer.Submit(Page("MSFT", {"Three"}));
        const CPageToStore first = Oldest(writer);
        EXPECT_EQ(Shown(first), (std::vector<std::string>{"IBM One", "IBM Two"}));
        ASSERT_FALSE(first.toShow.empty());
        writer.MarkAlerted(first.toShow.front(), "One");
        EXPECT_EQ(Shown(Oldest(writer)), std::vector<std::string>{"MSFT Three"});
        EXPECT_EQ(writer.Unsettled(), 0u);
        writer.Submit(Page("ORCL", {"Four", "Five"})); // never taken
    }
    EXPECT_GE(core.waker.wakes, 2); // a wake for each commit, told once its pages are in
    EXPECT_EQ(Rows(core.dbPath, "SELECT COUNT(*) FROM NEWS"), 5);
    EXPECT_EQ(Rows(core.dbPath, "SELECT COUNT(*) FROM History WHERE Alerted = 1 AND AlertPhrase = 'One'"), 1);
    EXPECT_EQ(core.LogText(), "");
}

// Rows written into a file moved away under the connection would be lost with it.
TEST_F(StoreWriter, AFileReplacedUnderItIsWrittenAfresh)
{
    CStoreWriter writer(core.log, core.store.connection, "", core.dbPath, core.waker);
    ASSERT_TRUE(writer.Start());
    writer.Submit(Page("IBM", {"One"}));
    EXPECT_EQ(Shown(Oldest(writer)), std::vector<std::string>{"IBM One"});

    const std::string moved = core.dir.File("moved.dat");
    std::filesystem::rename(core.dbPath, moved);
    std::filesystem::copy_file(TALLYVANE_SUPPLIED_DB, core.dbPath);
    writer.Submit(Page("MSFT", {"Two"}));
    EXPECT_EQ(Shown(Oldest(writer)), std::vector<std::string>{"MSFT Two"});
    EXPECT_EQ(Rows(core.dbPath, "SELECT COUNT(*) FROM NEWS WHERE symbol = 'MSFT'"), 1);

    std::filesystem::remove(core.dbPath);
    writer.Submit(Page("ORCL", {"Three"}));
    const CPageToStore lost = Oldest(writer);
    EXPECT_TRUE(lost.failed);
    EXPECT_TRUE(lost.toShow.empty());
    EXPECT_FALSE(std::filesystem::exists(core.dbPath)); // no empty database made in its place
}

// A statement can undo the whole transaction (SQLite does on a full disk or an I/O error): whatever pages shared it,
// no headline is stored without being shown, nor shown without being stored.
TEST_F(StoreWriter, WhatAFailureUndoesIsNeitherStoredNorShown)
{
    ASSERT_TRUE(core.primary.Execute("CREATE TRIGGER Undo BEFORE INSERT ON NEWS WHEN NEW.symbol = 'MSFT' BEGIN "
                                     "SELECT RAISE(ROLLBACK, 'undone'); END"));
    CStoreWriter writer(core.log, core.store.connection, "", core.dbPath, core.waker);
    ASSERT_TRUE(writer.Start());
    const std::vector<std::string> symbols = {"IBM", "MSFT", "ORCL", "SAP"};
    for (const std::string& symbol : symbols) {
        writer.Submit(Page(symbol, {symbol + " one", symbol + " two"}));
    }
    for (const std::string& symbol : symbols) {
        const CPageToStore page = Oldest(writer);
        const int stored = Rows(core.dbPath, "SELECT COUNT(*) FROM NEWS WHERE symbol = '" + symbol + "'");
        EXPECT_EQ(stored, static_cast<int>(page.toShow.size())) << symbol;
        EXPECT_EQ(page.failed, symbol == "MSFT" || stored == 0) << symbol;
    }
    // Those after the failure are stored in a transaction of their own.
    EXPECT_EQ(Rows(core.dbPath, "SELECT COUNT(*) FROM NEWS WHERE symbol IN ('ORCL', 'SAP')"), 4);
}

// A page goes in by one statement where it can; whatever stops that, each item is then judged as on its own: the page
// ends at its first item already there, and a refused item gives up the page after those before it.
TEST_F(StoreWriter, APageMeetingARowAlreadyThereOrARefusedOneEndsAsItemByItem)
{
    struct CCase
    {
        const char* name;
        std::vector<std::string> headlines;
        const char* storedBefore; // by another copy, before the page
        const char* refused;
        std::vector<std::string> shown;
        int rows;
        bool failed;
    };
    const std::vector<CCase> cases = {
        {"every item new", {"One", "Two", "Three"}, nullptr, nullptr, {"IBM One", "IBM Two", "IBM Three"}, 3, false},
        {"an item there already", {"One", "Two", "Three"}, "Two", nullptr, {"IBM One"}, 2, false},
        {"an item listed twice", {"One", "Two", "One", "Three"}, nullptr, nullptr, {"IBM One", "IBM Two"}, 2, false},
        {"a refused item", {"One", "Two", "Three"}, nullptr, "Two", {"IBM One"}, 1, true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCoreFixture f;
        const CPageToStore page = Page("IBM", c.headlines);
        if (c.storedBefore) {
            CDatabase other(f.secondary, f.secondary);
            CHeadlineStore theirs(other);
            CPageToStore before = Page("IBM", {c.storedBefore});
            ASSERT_TRUE(theirs.Store(before.items.front().entry, true, 0));
        }
        if (c.refused) {
            ASSERT_TRUE(
                RefuseInserts(f.primary, "NEWS", "url", Page("IBM", {c.refused}).items.front().entry.item.link));
        }
        CStoreWriter writer(f.log, f.store.connection, "", f.dbPath, f.waker);
        ASSERT_TRUE(writer.Start());
        writer.Submit(page);
        const CPageToStore stored = Oldest(writer);
        EXPECT_EQ(Shown(stored), c.shown);
        EXPECT_EQ(stored.failed, c.failed);
        EXPECT_EQ(Rows(f.dbPath, "SELECT COUNT(*) FROM NEWS"), c.rows);
        EXPECT_EQ(Rows(f.dbPath, "SELECT COUNT(*) FROM History"),
                  static_cast<int>(c.shown.size()) + (c.storedBefore ? 1 : 0));
        EXPECT_EQ(f.LogCount("refused"), c.refused ? 1 : 0);
        if (!c.refused) {
            EXPECT_EQ(f.LogText(), "");
        }
    }
}

// Rows are indexed for search once the thread has had nothing to store for a moment, and before it ends.
TEST_F(StoreWriter, StoredRowsAreIndexedWhenTheThreadIsIdleAndBeforeItEnds)
{
    const std::string indexedAll = "SELECT COUNT(*) FROM HistoryIndexed WHERE UpToId = (SELECT MAX(Id) FROM History)";
    const std::string zeppelin = "SELECT COUNT(*) FROM HistorySearch WHERE HistorySearch MATCH 'zeppelin'";
    {
        CStoreWriter writer(core.log, core.store.connection, "", core.dbPath, core.waker);
        ASSERT_TRUE(writer.Start());
        writer.Submit(Page("IBM", {"One zeppelin", "Two"}));
        EXPECT_EQ(Shown(Oldest(writer)), (std::vector<std::string>{"IBM One zeppelin", "IBM Two"}));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Rows(core.dbPath, indexedAll) != 1 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(Rows(core.dbPath, zeppelin), 1);
        writer.Submit(Page("MSFT", {"Three zeppelin"}));
    }
    EXPECT_EQ(Rows(core.dbPath, indexedAll), 1);
    EXPECT_EQ(Rows(core.dbPath, zeppelin), 2);
    EXPECT_EQ(Rows(core.dbPath, "SELECT COUNT(*) FROM History"), 3);
    CCoreFixture reader;
    CDbConnection connection(reader.log, reader.store.connection, "");
    ASSERT_TRUE(connection.Connect(core.dbPath));
    EXPECT_TRUE(connection.Execute("INSERT INTO HistorySearch (HistorySearch, rank) VALUES ('integrity-check', 1)"));
    EXPECT_EQ(core.LogText(), "");
}

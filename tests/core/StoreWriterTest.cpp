#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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

} // namespace

TEST(StoreWriter, PagesAreAnsweredInOrderAndAllGivenIsWrittenBeforeItEnds)
{
    if (OnPostgres()) {
        GTEST_SKIP() << "a file's store only";
    }
    CCoreFixture core;
    {
        CStoreWriter writer(core.log, core.store.connection, "", core.dbPath, core.waker);
        ASSERT_TRUE(writer.Start());
        writer.Submit(Page("IBM", {"One", "Two"}));
        writer.Submit(Page("MSFT", {"Three"}));
        writer.WaitForOldest();
        std::optional<CPageToStore> first = writer.TakeStored();
        ASSERT_TRUE(first);
        EXPECT_EQ(Shown(*first), (std::vector<std::string>{"IBM One", "IBM Two"}));
        writer.MarkAlerted(first->toShow.front(), "One");
        writer.WaitForOldest();
        std::optional<CPageToStore> second = writer.TakeStored();
        ASSERT_TRUE(second);
        EXPECT_EQ(Shown(*second), std::vector<std::string>{"MSFT Three"});
        EXPECT_EQ(writer.Unsettled(), 0u);
        EXPECT_GT(core.waker.wakes, 0);
        writer.Submit(Page("ORCL", {"Four", "Five"})); // never taken
    }
    EXPECT_EQ(Rows(core.dbPath, "SELECT COUNT(*) FROM NEWS"), 5);
    EXPECT_EQ(Rows(core.dbPath, "SELECT COUNT(*) FROM History WHERE Alerted = 1 AND AlertPhrase = 'One'"), 1);
    EXPECT_EQ(core.LogText(), "");
}

// Rows written into a file moved away under the connection would be lost with it.
TEST(StoreWriter, AFileReplacedUnderItIsWrittenAfresh)
{
    if (OnPostgres()) {
        GTEST_SKIP() << "a file's store only";
    }
    CCoreFixture core;
    CStoreWriter writer(core.log, core.store.connection, "", core.dbPath, core.waker);
    ASSERT_TRUE(writer.Start());
    writer.Submit(Page("IBM", {"One"}));
    writer.WaitForOldest();
    ASSERT_TRUE(writer.TakeStored());

    const std::string moved = core.dir.File("moved.dat");
    std::filesystem::rename(core.dbPath, moved);
    std::filesystem::copy_file(TALLYVANE_SUPPLIED_DB, core.dbPath);
    writer.Submit(Page("MSFT", {"Two"}));
    writer.WaitForOldest();
    std::optional<CPageToStore> page = writer.TakeStored();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->failed);
    EXPECT_EQ(Rows(core.dbPath, "SELECT COUNT(*) FROM NEWS WHERE symbol = 'MSFT'"), 1);

    std::filesystem::remove(core.dbPath);
    writer.Submit(Page("ORCL", {"Three"}));
    writer.WaitForOldest();
    page = writer.TakeStored();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->failed);
    EXPECT_TRUE(page->toShow.empty());
    EXPECT_FALSE(std::filesystem::exists(core.dbPath)); // no empty database made in its place
}

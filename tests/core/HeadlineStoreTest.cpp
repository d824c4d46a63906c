#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixture.h"
#include "core/headlines/HeadlineStore.h"
#include "core/util/TextHash.h"

namespace {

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
    ASSERT_TRUE(store.Store(entry("IBM", Item("ab: IBM rises", "http://n/1"), ESeenRule::QuotePage), true));
    ASSERT_TRUE(store.Store(entry("IBM", Item("Feed story", "http://f/1", "guid-1"), ESeenRule::Feed), true));
    ASSERT_TRUE(store.Store(entry("IBM", Item("No link, no id", ""), ESeenRule::Feed), false));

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
    EXPECT_TRUE(store.Store(entry("IBM", Item("Another", ""), ESeenRule::Feed), true));
    EXPECT_EQ(f.LogText(), "");
}

TEST(HeadlineStore, TextHashIsTheStartOfSha256)
{
    EXPECT_EQ(TextHash64(""), "e3b0c44298fc1c14");
    EXPECT_EQ(TextHash64("abc"), "ba7816bf8f01cfea");
}

} // namespace

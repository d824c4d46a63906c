#include "core/headlines/HeadlineStore.h"

#include "core/headlines/NewsValue.h"
#include "core/storage/Database.h"
#include "core/util/TextHash.h"

CNewsEntry CHeadlineStore::MakeEntry(const std::string& symbol, const CHeadlineItem& item,
                                     const std::string& sourceName, ESeenRule rule)
{
    CNewsEntry entry;
    entry.symbol = symbol;
    entry.item = item;
    entry.sourceName = sourceName;
    entry.rule = rule;
    entry.newsValue = NewsValue(item.headline);
    entry.textHash = TextHash64(item.headline);
    return entry;
}

bool CHeadlineStore::IsSeen(const CNewsEntry& entry)
{
    if (entry.rule == ESeenRule::QuotePage) {
        return m_db.Exists(Sql::kNewsSeenOnPage, {entry.symbol, entry.newsValue, entry.item.link});
    }
    if (entry.item.itemId.empty()) {
        return m_db.Exists(Sql::kNewsSeenText, {entry.symbol, entry.textHash});
    }
    return m_db.Exists(Sql::kNewsSeenInFeed, {entry.symbol, entry.item.itemId, entry.textHash});
}

bool CHeadlineStore::Store(const CNewsEntry& entry, bool /*shown*/)
{
    const CStatement& insert = entry.rule == ESeenRule::QuotePage ? Sql::kNewsStore : Sql::kNewsStoreFeed;
    return m_db.Execute(insert, {entry.symbol, entry.newsValue, entry.item.link, entry.item.itemId, entry.textHash});
}

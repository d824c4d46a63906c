#include "core/headlines/HeadlineStore.h"

#include "core/headlines/NewsValue.h"
#include "core/storage/Database.h"

CNewsEntry CHeadlineStore::MakeEntry(const std::string& symbol, const CHeadlineItem& item,
                                     const std::string& sourceName, ESeenRule rule)
{
    CNewsEntry entry;
    entry.symbol = symbol;
    entry.item = item;
    entry.sourceName = sourceName;
    entry.rule = rule;
    entry.newsValue = NewsValue(item.headline);
    return entry;
}

bool CHeadlineStore::IsSeen(const CNewsEntry& entry)
{
    return m_db.Exists(Sql::kNewsLookup, {entry.symbol, entry.newsValue});
}

bool CHeadlineStore::Store(const CNewsEntry& entry, bool /*shown*/)
{
    return m_db.Execute(Sql::kNewsInsert, {entry.symbol, entry.newsValue, entry.item.link});
}

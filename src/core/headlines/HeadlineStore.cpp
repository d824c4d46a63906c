#include "core/headlines/HeadlineStore.h"

#include "core/headlines/NewsValue.h"
#include "core/storage/Database.h"
#include "core/storage/History.h"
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

bool CHeadlineStore::HoldsAnyOf(const std::string& symbol)
{
    if (m_symbolsWithNews.count(symbol) != 0) {
        return true;
    }
    if (symbol == m_symbolFoundEmpty) {
        return false;
    }
    if (!m_db.Execute(Sql::kNewsHasSymbol, {symbol})) {
        return false;
    }
    if (!m_db.On(Sql::kNewsHasSymbol).Fetch()) {
        m_symbolFoundEmpty = symbol;
        return false;
    }
    m_symbolsWithNews.insert(symbol);
    return true;
}

bool CHeadlineStore::IsSeen(const CNewsEntry& entry)
{
    if (!HoldsAnyOf(entry.symbol)) {
        return false;
    }
    if (entry.rule == ESeenRule::QuotePage) {
        return m_db.Exists(Sql::kNewsSeenOnPage, {entry.symbol, entry.newsValue, entry.item.link});
    }
    if (entry.item.itemId.empty()) {
        return m_db.Exists(Sql::kNewsSeenText, {entry.symbol, entry.textHash});
    }
    return m_db.Exists(Sql::kNewsSeenInFeed, {entry.symbol, entry.item.itemId, entry.symbol, entry.textHash});
}

void CHeadlineStore::BeginPage()
{
    m_inPage = m_db.On(Sql::kNewsStore).BeginTransaction();
}

bool CHeadlineStore::CommitPage()
{
    // A History row that cannot be written is logged; NEWS keeps its row.
    AddHistoryRows(m_db.On(Sql::kNewsStore), std::move(m_pageHistory));
    m_pageHistory.clear();
    if (!m_inPage) {
        return true;
    }
    m_inPage = false;
    return m_db.On(Sql::kNewsStore).Commit();
}

CStoreOutcome CHeadlineStore::Store(const CNewsEntry& entry, bool shown, std::int64_t nowUtc)
{
    const bool ownPage = !m_inPage;
    if (ownPage) {
        BeginPage();
    }
    CStoreOutcome outcome = Insert(entry, shown, nowUtc);
    if (ownPage && !CommitPage()) {
        outcome = {};
    }
    return outcome;
}

CStoreOutcome CHeadlineStore::Insert(const CNewsEntry& entry, bool shown, std::int64_t nowUtc)
{
    CStoreOutcome outcome;
    outcome.ran = entry.rule == ESeenRule::QuotePage
                      ? m_db.Execute(Sql::kNewsStore, {entry.symbol, entry.newsValue, entry.item.link,
                                                       entry.item.itemId, entry.textHash})
                      : m_db.Execute(Sql::kNewsStoreFeed,
                                     {entry.symbol, entry.newsValue, entry.item.link, entry.item.itemId, entry.textHash,
                                      entry.symbol, entry.item.itemId, entry.symbol, entry.textHash});
    // A driver that cannot count rows (-1) is taken at its word that the row went in.
    outcome.inserted = outcome.ran && m_db.On(Sql::kNewsStore).WriteChanges() != 0;
    if (!outcome.inserted) {
        return outcome;
    }
    m_symbolsWithNews.insert(entry.symbol);
    CHistoryEntry history;
    history.symbol = entry.symbol;
    history.firstSeenUtc = IsoUtc(nowUtc);
    history.publishedUtc = entry.item.publishedUtc > 0 ? IsoUtc(entry.item.publishedUtc) : history.firstSeenUtc;
    history.timeText = entry.item.timeText;
    history.headline = entry.item.headline;
    history.provider = entry.item.provider;
    history.link = entry.item.link;
    history.source = entry.sourceName;
    history.shown = shown;
    history.storedBy = m_storedBy;
    m_pageHistory.push_back(std::move(history));
    return outcome;
}

void CHeadlineStore::MarkAlerted(const CNewsEntry& entry, const std::string& phrase)
{
    MarkHistoryAlerted(m_db.On(Sql::kNewsStore), entry.symbol, entry.item.link, entry.item.headline, phrase);
}

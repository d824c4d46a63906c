#include "core/headlines/HeadlineStore.h"

#include <limits>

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

void CHeadlineStore::AddUnsettled(const std::vector<CPendingItem>& items)
{
    CUnsettledPage& page = m_unsettled.emplace_back();
    if (!items.empty()) {
        page.symbol = items.front().entry.symbol;
        m_symbolsWithoutNews.erase(page.symbol);
    }
    page.items.reserve(items.size());
    for (const CPendingItem& pending : items) {
        const CNewsEntry& entry = pending.entry;
        page.items.push_back({entry.newsValue, entry.item.link, entry.item.itemId, entry.textHash});
    }
}

void CHeadlineStore::DropOldestUnsettled()
{
    if (!m_unsettled.empty()) {
        m_unsettled.pop_front();
    }
}

bool CHeadlineStore::Unsettled(const CNewsEntry& entry) const
{
    // The lookups' own rules, whatever rule the unsettled item came by, as NEWS holds every kind together.
    for (const CUnsettledPage& page : m_unsettled) {
        if (page.symbol != entry.symbol) {
            continue;
        }
        for (const CUnsettledItem& other : page.items) {
            if (entry.rule == ESeenRule::QuotePage
                    ? other.newsValue == entry.newsValue && other.link == entry.item.link
                    : (!entry.item.itemId.empty() && other.itemId == entry.item.itemId) ||
                          other.textHash == entry.textHash) {
                return true;
            }
        }
    }
    return false;
}

bool CHeadlineStore::HoldsAnyOf(const std::string& symbol)
{
    if (m_symbolsWithNews.count(symbol) != 0) {
        return true;
    }
    if (symbol == m_symbolFoundEmpty || m_symbolsWithoutNews.count(symbol) != 0) {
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
    if (Unsettled(entry)) {
        return true;
    }
    if (!HoldsAnyOf(entry.symbol)) {
        return false;
    }
    // Borrowed: a page's lookups are most of what the job does once the first round is over.
    const CDbValue symbol = CDbValue::Borrowed(entry.symbol);
    const CDbValue textHash = CDbValue::Borrowed(entry.textHash);
    if (entry.rule == ESeenRule::QuotePage) {
        return m_db.Exists(Sql::kNewsSeenOnPage, {symbol, entry.newsValue, CDbValue::Borrowed(entry.item.link)});
    }
    if (entry.item.itemId.empty()) {
        return m_db.Exists(Sql::kNewsSeenText, {symbol, textHash});
    }
    return m_db.Exists(Sql::kNewsSeenInFeed, {symbol, CDbValue::Borrowed(entry.item.itemId), symbol, textHash});
}

void CHeadlineStore::BeginPage()
{
    // Stays false when no transaction could be started; each Store then ends its own page.
    m_inPage = m_db.On(Sql::kNewsStore).BeginTransaction();
}

bool CHeadlineStore::CommitPage()
{
    // A History row that cannot be written is logged; NEWS keeps its row.
    CDbConnection& connection = m_db.On(Sql::kNewsStore);
    m_rowsUnindexed += m_indexWithCommit ? m_pageHistory.size() : 0;
    AddHistoryRows(connection, m_pageHistory);
    m_pageHistory.clear();
    m_ownEntries.clear();
    m_ownTexts.clear();
    if (m_rowsUnindexed >= kRowsIndexedTogether) {
        IndexNewHistory(connection, std::numeric_limits<std::int32_t>::max());
        m_rowsUnindexed = 0;
    }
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
        // The failed commit took the item back, so it must not be reported as run or inserted.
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
    if (!outcome.ran) {
        return outcome;
    }
    // Its own row now, or one another copy stored first: either way NEWS holds the symbol's rows.
    LearnSymbolHasNews(entry.symbol);
    if (outcome.inserted) {
        // Kept until the commit: the caller's item may move on before it.
        Record(m_ownEntries.emplace_back(entry), shown, m_ownTexts.emplace_back(HistoryTexts(entry, nowUtc)));
    }
    return outcome;
}

CHistoryTexts CHeadlineStore::HistoryTexts(const CNewsEntry& entry, std::int64_t nowUtc)
{
    CHistoryTexts texts;
    texts.firstSeenUtc = IsoUtc(nowUtc);
    if (entry.item.publishedUtc > 0) {
        texts.publishedUtc = IsoUtc(entry.item.publishedUtc);
    }
    texts.search = MakeSearchCopies(entry.item.headline, entry.item.provider, entry.symbol);
    return texts;
}

void CHeadlineStore::Record(const CNewsEntry& entry, bool shown, const CHistoryTexts& texts)
{
    CHistoryRowView row;
    row.symbol = entry.symbol;
    row.publishedUtc = texts.publishedUtc.empty() ? texts.firstSeenUtc : texts.publishedUtc;
    row.timeText = entry.item.timeText;
    row.headline = entry.item.headline;
    row.provider = entry.item.provider;
    row.link = entry.item.link;
    row.source = entry.sourceName;
    row.firstSeenUtc = texts.firstSeenUtc;
    row.shown = shown;
    row.searchText = texts.search.searchText;
    row.foldedText = texts.search.foldedText;
    row.storedBy = m_storedBy;
    m_pageHistory.push_back(row);
}

void CHeadlineStore::MakeHistoryRows(std::vector<CPendingItem>& items, std::int64_t nowUtc) const
{
    for (CPendingItem& pending : items) {
        pending.history = HistoryTexts(pending.entry, nowUtc);
    }
}

bool CHeadlineStore::InsertAllAtOnce(const std::vector<CPendingItem>& items)
{
    // A row that is there already aborts the statement (the unique index's own answer, with no DO NOTHING), and
    // SQLite's statement journal then undoes the rows before it, so that the page goes again one item at a time
    // and the rules of an item already there decide. In a sector's first round, every item new, the store's thread
    // spent about 7% less (21.0 against 22.5 us an item here). Kept compiled per connection, one text a row count.
    constexpr std::size_t kMostRows = 32;
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> byCount(kMostRows + 1);
        std::string text =
            std::string(Sql::kKeptWrite) + "INSERT INTO NEWS (symbol, news, url, ItemId, TextHash) VALUES ";
        for (std::size_t rows = 1; rows <= kMostRows; ++rows) {
            text += rows == 1 ? "" : ", ";
            text += "(?, ?, ?, NULLIF(?, ''), ?)";
            byCount[rows] = text;
        }
        return byCount;
    }();
    CDbConnection& connection = m_db.On(Sql::kNewsStore);
    if (!m_inPage || items.size() < 2 || items.size() > kMostRows || connection.OnServer()) {
        return false;
    }
    CDbParams params;
    params.reserve(items.size() * 5);
    for (const CPendingItem& pending : items) {
        const CNewsEntry& entry = pending.entry;
        if (entry.rule != ESeenRule::QuotePage) {
            return false;
        }
        params.push_back(CDbValue::Borrowed(entry.symbol));
        params.emplace_back(entry.newsValue);
        params.push_back(CDbValue::Borrowed(entry.item.link));
        params.push_back(CDbValue::Borrowed(entry.item.itemId));
        params.push_back(CDbValue::Borrowed(entry.textHash));
    }
    return connection.TryPrepared(texts[items.size()], params);
}

bool CHeadlineStore::StoreItems(std::vector<CPendingItem>& items, bool knownEndsNothing, std::int64_t nowUtc,
                                std::vector<CNewsEntry>& toShow)
{
    if (InsertAllAtOnce(items)) {
        LearnSymbolHasNews(items.front().entry.symbol);
        // The rows are written from the texts where they end up, so toShow must not grow its storage meanwhile.
        toShow.reserve(toShow.size() + items.size());
        for (CPendingItem& pending : items) {
            if (!pending.history) {
                pending.history = HistoryTexts(pending.entry, nowUtc);
            }
            const CNewsEntry* entry = &pending.entry;
            if (pending.shown) {
                entry = &toShow.emplace_back(std::move(pending.entry));
            }
            Record(*entry, pending.shown, *pending.history);
        }
        return true;
    }
    for (CPendingItem& pending : items) {
        const CStoreOutcome outcome = Store(pending.entry, pending.shown, nowUtc);
        if (!outcome) {
            return false;
        }
        // Already there: another copy stored it first, or the page lists it twice; either way it is seen.
        if (!outcome.inserted) {
            if (knownEndsNothing) {
                continue;
            }
            break;
        }
        if (pending.shown) {
            toShow.push_back(std::move(pending.entry));
        }
    }
    return true;
}

void CHeadlineStore::MarkAlerted(const CNewsEntry& entry, const std::string& phrase)
{
    // The item's own History row is written by CommitPage, so for an item stored in an open page
    // this belongs after that call.
    MarkHistoryAlerted(m_db.On(Sql::kNewsStore), entry.symbol, entry.item.link, entry.item.headline, phrase);
}

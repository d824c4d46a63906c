#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/headlines/HeadlineItem.h"
#include "core/storage/History.h"

class CDatabase;

// Which rule tells whether an item was seen before.
enum class ESeenRule
{
    QuotePage, // NEWS holds the same symbol, news value and link
    Feed,      // the symbol has the same item id, or exactly the same stored text from any source
};

// One item on its way into the store: what the page gave, where it came from, and the keys it is known by.
struct CNewsEntry
{
    std::string symbol;
    CHeadlineItem item;
    std::string sourceName;
    ESeenRule rule = ESeenRule::QuotePage;
    std::int32_t newsValue = 0;
    std::string textHash; // of the stored headline text, 16 hex digits
};

// What an item's History row holds besides the item's own texts.
struct CHistoryTexts
{
    std::string publishedUtc; // empty: the time first seen
    std::string firstSeenUtc;
    CSearchCopies search;
};

// An unseen item of a page, in page order.
struct CPendingItem
{
    CNewsEntry entry;
    bool shown = true;                      // false: stored so that it counts as seen, neither shown nor alerted
    std::optional<CHistoryTexts> history{}; // where made ahead (MakeHistoryRows); else made as it is stored
};

// What became of an item given to the store. A row that was there already (another copy stored the same headline
// first, or the page listed it twice) is no failure: the item is then seen, not stored by this one.
struct CStoreOutcome
{
    bool ran = false;      // the statements ran; false: the insert failed and nothing of the item is kept
    bool inserted = false; // the item's own new row
    explicit operator bool() const { return ran; }
};

// The one way every kind of item is looked up and stored. The news value alone never decides, since different
// headlines share it.
class CHeadlineStore final
{
public:
    explicit CHeadlineStore(CDatabase& db) : m_db(db) {}
    // The copy named in the History rows it stores, where several share the store; empty: none.
    void SetStoredBy(std::string copyId) { m_storedBy = std::move(copyId); }
    // The History rows are indexed for search with the commit of the page that brings kRowsIndexedTogether of them
    // (a commit of the index's mark costs about a third of storing a headline), unless the caller indexes them
    // (IndexNewHistory). Until then a search reads them by their folded words.
    static constexpr std::size_t kRowsIndexedTogether = 64;
    void IndexHistoryLater() { m_indexWithCommit = false; }

    // Computes the keys; the texts are taken as they will be stored.
    static CNewsEntry MakeEntry(const std::string& symbol, const CHeadlineItem& item, const std::string& sourceName,
                                ESeenRule rule);

    // A page's lookups begin. The first asks whether NEWS holds anything for the page's symbol; where it holds
    // nothing (a sector's first round), every item of the page is unseen without a lookup of its own.
    void BeginLookups() { m_symbolFoundEmpty.clear(); }
    // Symbols NEWS was found to hold nothing of at a job's set-up: their items are unseen without a lookup until one
    // of them is given to be stored.
    void LearnSymbolsWithoutNews(std::vector<std::string> symbols)
    {
        m_symbolsWithoutNews = {std::make_move_iterator(symbols.begin()), std::make_move_iterator(symbols.end())};
    }
    // A failed lookup reads as not seen, so the store is tried.
    bool IsSeen(const CNewsEntry& entry);
    // A page's items go into one transaction, so that one disk sync covers the page. A failed statement undoes
    // only itself and the transaction goes on (SQLite's statement journal; psqlODBC's savepoint around each
    // statement, with which one of ours would collide), so a failed item leaves those before it. Without BeginPage
    // (or where the driver has no transactions) each item is its own commit.
    void BeginPage();
    // False when the commit failed: then nothing stored since BeginPage is kept.
    bool CommitPage();
    // Inserts the item unless NEWS holds it. shown: false for an item stored only so that it counts as seen (too
    // old when first met). The item goes to NEWS and History together; a History row that cannot be written is
    // logged and NEWS keeps its row.
    CStoreOutcome Store(const CNewsEntry& entry, bool shown, std::int64_t nowUtc);
    // A page's unseen items in order, inside BeginPage and CommitPage: the shown ones that went in are moved to
    // toShow, not copied, so that each text is freed by the thread that made it (copies made on a store's thread
    // had the window thread wait on that thread's allocator to free them). Their History rows are written from
    // the texts where they are, so items and toShow stay, unchanged, until CommitPage. An item already there ends
    // the page unless knownEndsNothing (a feed, a page read again). False when an item failed: the rest of the page
    // is given up and those before it stay.
    bool StoreItems(std::vector<CPendingItem>& items, bool knownEndsNothing, std::int64_t nowUtc,
                    std::vector<CNewsEntry>& toShow);
    // What the History rows of items another thread's store is given hold besides the items' own texts, made on
    // this thread: the search copies are most of what a row costs to make, and in a sector's first round the
    // store's thread is the busier.
    void MakeHistoryRows(std::vector<CPendingItem>& items, std::int64_t nowUtc) const;
    // The item's History row says which phrase first raised an alert for it.
    void MarkAlerted(const CNewsEntry& entry, const std::string& phrase);

    // Pages given to a store on another thread and not yet committed count as seen here, the oldest first.
    void AddUnsettled(const std::vector<CPendingItem>& items);
    void DropOldestUnsettled();

private:
    CStoreOutcome Insert(const CNewsEntry& entry, bool shown, std::int64_t nowUtc);
    // Every item of a quote page in one statement, which goes in whole or not at all; false where it cannot be used
    // or did not go in.
    bool InsertAllAtOnce(const std::vector<CPendingItem>& items);
    static CHistoryTexts HistoryTexts(const CNewsEntry& entry, std::int64_t nowUtc);
    // An item whose NEWS row went in: its History row, written with the page.
    void Record(const CNewsEntry& entry, bool shown, const CHistoryTexts& texts);
    bool HoldsAnyOf(const std::string& symbol);
    void LearnSymbolHasNews(const std::string& symbol)
    {
        m_symbolsWithNews.insert(symbol);
        m_symbolsWithoutNews.erase(symbol);
    }
    bool Unsettled(const CNewsEntry& entry) const;

    CDatabase& m_db;
    std::string m_storedBy;
    bool m_inPage = false;
    bool m_indexWithCommit = true;
    std::size_t m_rowsUnindexed = 0; // written by this store since it last indexed
    // Written together just before the page's commit: views of the items given or of the texts made here.
    std::vector<CHistoryRowView> m_pageHistory;
    std::deque<CNewsEntry> m_ownEntries; // for the rows of items stored one at a time
    std::deque<CHistoryTexts> m_ownTexts;
    // Symbols NEWS was found to hold rows of: rows leave only by deletes, after which a lookup finds nothing anyway.
    std::unordered_set<std::string> m_symbolsWithNews;
    std::string m_symbolFoundEmpty; // in this page's lookups
    std::unordered_set<std::string> m_symbolsWithoutNews;
    // What the seen rules read of a page given to the store and not yet committed.
    struct CUnsettledItem
    {
        std::int32_t newsValue = 0;
        std::string link;
        std::string itemId;
        std::string textHash;
    };
    struct CUnsettledPage
    {
        std::string symbol; // a page's items are one security's
        std::vector<CUnsettledItem> items;
    };
    std::deque<CUnsettledPage> m_unsettled;
};

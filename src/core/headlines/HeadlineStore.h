#pragma once

#include <cstdint>
#include <string>

#include "core/headlines/HeadlineItem.h"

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

// The one way every kind of item is looked up and stored. The news value alone never decides, since different
// headlines share it.
class CHeadlineStore final
{
public:
    explicit CHeadlineStore(CDatabase& db) : m_db(db) {}
    // The copy named in the History rows it stores, where several share the store; empty: none.
    void SetStoredBy(std::string copyId) { m_storedBy = std::move(copyId); }

    // Computes the keys; the texts are taken as they will be stored.
    static CNewsEntry MakeEntry(const std::string& symbol, const CHeadlineItem& item, const std::string& sourceName,
                                ESeenRule rule);

    // A failed lookup reads as not seen, so the store is tried.
    bool IsSeen(const CNewsEntry& entry);
    // shown: false for an item stored only so that it counts as seen (too old when first met). The item goes to
    // NEWS and History in one transaction; a History row that cannot be written is logged and NEWS keeps its row.
    bool Store(const CNewsEntry& entry, bool shown, std::int64_t nowUtc);
    // The item's History row says which phrase first raised an alert for it.
    void MarkAlerted(const CNewsEntry& entry, const std::string& phrase);

private:
    CDatabase& m_db;
    std::string m_storedBy;
};

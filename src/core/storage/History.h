#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class CDatabase;
class CDbConnection;

// Every stored headline with its text, beside NEWS (which keeps only what tells a headline seen). Times are
// ISO 8601 UTC texts ("2026-12-18T14:05:00Z"), so they sort as they read. Texts are the stored encoding.
struct CHistoryEntry
{
    std::int64_t id = 0;
    std::string symbol;
    std::string publishedUtc; // the page's or the feed's time; else the time first seen
    std::string timeText;     // as the EST column showed it
    std::string headline;
    std::string provider;
    std::string link;
    std::string source; // the headline source's name
    std::string firstSeenUtc;
    bool shown = true; // false for an item stored as seen but too old to show
    bool alerted = false;
    std::string alertPhrase;
    std::string storedBy; // the copy that stored it, where several share the store; else empty
    // What the full-text index and a LIKE search read, written with the row and never read back: made where empty.
    std::string searchText;
    std::string foldedText;
};

// What the full-text index and a LIKE search read of a row, made from its headline, provider and symbol on
// whichever thread makes the row.
struct CSearchCopies
{
    std::string searchText;
    std::string foldedText;
};
CSearchCopies MakeSearchCopies(std::string_view headline, std::string_view provider, std::string_view symbol);

// A row as AddHistoryRows writes it, its search copies made: views of texts that stay unchanged until it returns.
struct CHistoryRowView
{
    std::string_view symbol, publishedUtc, timeText, headline, provider, link, source, firstSeenUtc;
    bool shown = true;
    bool alerted = false;
    std::string_view alertPhrase, searchText, foldedText, storedBy;
};

struct CHistoryFilter
{
    std::string query;          // search words, UTF-8 (see core/util/SearchText.h)
    std::string symbol;         // empty: every symbol
    std::string fromUtc, toUtc; // ISO texts; empty leaves that end open
    bool alertsOnly = false;
};

std::string IsoUtc(std::int64_t utc);

// On the connection and in the transaction the NEWS insert uses.
bool AddHistory(CDbConnection& connection, const CHistoryEntry& entry);
// Many rows at once, in as few statements as the driver takes; false when any of them was not written.
bool AddHistoryRows(CDbConnection& connection, const std::vector<CHistoryRowView>& rows);
// The same for entries, their search copies made where empty.
bool AddHistoryRows(CDbConnection& connection, std::vector<CHistoryEntry> entries);

// A SQLite file's full-text index holds the rows up to a mark: rows are stored first and indexed later, by moving
// the mark on (its trigger indexes the rows it passes), so that a burst of new headlines is not held up by the
// index; a search reads the rows past the mark by their folded words. Moves it over at most `most` rows, in the
// caller's transaction if one is open: 1 when it moved, 0 when there was nothing to index (or no index), -1 when
// it failed.
int IndexNewHistory(CDbConnection& connection, std::int32_t most);

// The newest row of this headline says which phrase raised its first alert.
bool MarkHistoryAlerted(CDbConnection& connection, const std::string& symbol, const std::string& link,
                        const std::string& headline, const std::string& phrase);

// Rows newest first, read a page at a time, so a million of them cost no more than the page shown.
class CHistoryReader final
{
public:
    explicit CHistoryReader(CDatabase& db);

    // Whether the database answers searches with its full-text index (SQLite's FTS5).
    bool UsesFullText() const { return m_fullText; }
    int Count(const CHistoryFilter& filter);
    std::vector<CHistoryEntry> Page(const CHistoryFilter& filter, int offset, int limit);
    // The shown rows first seen at or after fromUtc, in the order they arrived.
    std::vector<CHistoryEntry> ShownSince(const std::string& fromUtc);
    // Every row (shown or not) with an id above afterId, by id.
    std::vector<CHistoryEntry> After(std::int64_t afterId);
    // The highest id, 0 for none; -1 when it cannot be read.
    std::int64_t LastId();

private:
    CDbConnection& m_connection;
    bool m_fullText;
};

class IHeadlineList;

// Puts rows read from History into a headline list as the job showed them: one marker colour for each run of
// one symbol, colourCounter carried on as the job carries it.
void ShowHistoryRows(IHeadlineList& list, const std::vector<CHistoryEntry>& rows, int& colourCounter);

// Deletes the rows first seen before the cut; returns false when the statement fails.
bool DeleteHistoryBefore(CDatabase& db, const std::string& cutUtc);

// RFC 4180 CSV in UTF-8 with the header "Symbol,Published,Headline,Provider,Source,Link,Alert". progress gets
// the rows written so far and the total, and ends the export when it returns false. False with error set when
// the rows cannot be read or written, or the export was ended.
bool ExportHistoryCsv(CDatabase& db, const CHistoryFilter& filter, std::ostream& out,
                      const std::function<bool(int done, int total)>& progress, std::string& error);

// The same into a file, written whole or not at all: a failed or cancelled export leaves no partial file.
bool WriteHistoryCsv(CDatabase& db, const CHistoryFilter& filter, const std::string& path,
                     const std::function<bool(int done, int total)>& progress, std::string& error);

/*
 * Stores headlines as History rows, searches and pages through them, and exports them as CSV.
 * Added rows all pass through the AddHistoryRows overload that takes views, the others first
 * making any search copies that are missing. Count and Page build their WHERE from the same
 * Conditions, so a total and its pages follow one rule. Where a SQLite file has the search index,
 * new rows wait past a mark until IndexNewHistory moves it, and a search covers both sides of the
 * mark. CHistoryReader and the export use the secondary connection, deletion the primary.
 */
#include "core/storage/History.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "core/headlines/HeadlineCounters.h"
#include "core/ports/IHeadlineList.h"
#include "core/storage/Database.h"
#include "core/util/Csv.h"
#include "core/util/DateText.h"
#include "core/util/SearchText.h"
#include "core/util/Windows1252.h"

namespace {
// ReadEntries takes the columns by position, so this list, kCapacities and the buffer numbers
// there have to change together.
const char kColumns[] = "Id, Symbol, PublishedUtc, TimeText, Headline, Provider, Link, Source, FirstSeenUtc, Shown, "
                        "Alerted, AlertPhrase, StoredBy";
// Capacities of the read columns, in kColumns order.
constexpr int kCapacities[] = {24, 64, 32, 64, 1024, 256, 4096, 256, 32, 8, 8, 512, 256};
// Also how often progress is reported: 2500 rows give calls at 1000, 2000 and 2500.
constexpr int kExportPage = 1000;

// A SQLite file with FTS5 has the index and its mark; any other database searches the folded copy alone.
bool HoldsSearchIndex(CDbConnection& connection)
{
    // WHERE 1 = 0 returns no rows, so this only tests that both names exist; an index without its
    // mark counts as no index.
    return !connection.OnServer() &&
           connection.Probe("SELECT HistorySearch.rowid, UpToId FROM HistorySearch, HistoryIndexed WHERE 1 = 0");
}

// A WHERE text and the values for its question marks. They are matched by position, so each
// condition is added together with its value, in the same order.
struct CQuery
{
    std::string where;
    CDbParams params;
};

CQuery Conditions(const CHistoryFilter& filter, bool fullText)
{
    // The always true start lets each later condition begin with AND, and an empty filter match
    // every row.
    CQuery query{" WHERE 1 = 1", {}};
    std::vector<CSearchTerm> terms = ParseSearch(filter.query);
    // Adds one LIKE for each pattern, all of which must match. It appends at the end of the text,
    // so where it is called decides which SELECT the conditions belong to.
    auto addFolded = [&query, &terms] {
        for (const std::string& pattern : LikePatterns(terms)) {
            query.where += " AND FoldedText LIKE ? ESCAPE '\\'";
            query.params.emplace_back(pattern);
        }
    };
    if (!terms.empty() && fullText) {
        // Rows not indexed yet (see IndexNewHistory) by their folded words, which find the same rows. One list of
        // ids, as an OR of the two would have the rows read in date order, every one of them.
        query.where += " AND Id IN (SELECT rowid FROM HistorySearch WHERE HistorySearch MATCH ? UNION ALL SELECT Id "
                       "FROM History WHERE Id > (SELECT UpToId FROM HistoryIndexed)";
        // The MATCH value goes in before the folded patterns because its question mark comes
        // first. The bracket is still open here, so the patterns narrow only the second SELECT,
        // the rows past the mark.
        query.params.emplace_back(FullTextQuery(terms));
        addFolded();
        query.where += ")";
    } else {
        addFolded();
    }
    if (!filter.symbol.empty()) {
        query.where += " AND Symbol = ?";
        query.params.emplace_back(filter.symbol);
    }
    if (!filter.fromUtc.empty()) {
        query.where += " AND PublishedUtc >= ?";
        query.params.emplace_back(filter.fromUtc);
    }
    if (!filter.toUtc.empty()) {
        // The end is exclusive: from 2026-12-18T00:00:00Z to 2026-12-19T00:00:00Z is exactly one
        // day, and adjoining ranges share no row.
        query.where += " AND PublishedUtc < ?";
        query.params.emplace_back(filter.toUtc);
    }
    if (filter.alertsOnly) {
        query.where += " AND Alerted = 1";
    }
    return query;
}

// Runs a SELECT of kColumns and collects its rows. A failed statement gives an empty list, just as
// no matching rows do.
std::vector<CHistoryEntry> ReadEntries(CDbConnection& connection, const std::string& text, const CDbParams& params)
{
    std::vector<CHistoryEntry> entries;
    if (!connection.Execute(text, params)) {
        return entries;
    }
    constexpr int kCount = static_cast<int>(std::size(kCapacities));
    std::unique_ptr<char[]> buffers[kCount];
    for (int i = 0; i < kCount; ++i) {
        // Bound once for all the rows, so a buffer must keep its address until the last fetch.
        buffers[i].reset(new char[kCapacities[i]]());
        connection.BindText(i + 1, buffers[i].get(), kCapacities[i]);
    }
    for (;;) {
        for (auto& buffer : buffers) {
            // Emptied before each fetch, so a column the fetch leaves unwritten reads as empty and
            // not as the previous row's text.
            buffer[0] = '\0';
        }
        if (!connection.Fetch()) {
            break;
        }
        CHistoryEntry e;
        // Ids come as text because they are 64-bit; the longest takes 20 characters, which fits
        // the 24 of its buffer.
        e.id = std::atoll(buffers[0].get());
        // The eight texts after Id in kColumns order, hence buffer i + 1 for text i.
        std::string* texts[] = {&e.symbol,   &e.publishedUtc, &e.timeText, &e.headline,
                                &e.provider, &e.link,         &e.source,   &e.firstSeenUtc};
        for (int i = 0; i < 8; ++i) {
            *texts[i] = buffers[i + 1].get();
        }
        e.shown = std::atoi(buffers[9].get()) != 0;
        e.alerted = std::atoi(buffers[10].get()) != 0;
        e.alertPhrase = buffers[11].get();
        e.storedBy = buffers[12].get();
        entries.push_back(std::move(e));
    }
    return entries;
}
} // namespace

std::string IsoUtc(std::int64_t utc)
{
    CCivilTime t = CivilFromSeconds(utc);
    // Such years do not fit the four places of the template below, so they are formatted at
    // whatever width they need.
    if (t.year < 0 || t.year > 9999) {
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
        return text;
    }
    // Written digit by digit: formatting took a tenth of what a stored headline's own code spends.
    std::string text = "0000-00-00T00:00:00Z";
    // Fills a field from its last digit back, with leading zeros: put(5, 7, 2) writes '7' at 6,
    // then '0' at 5. The test compares before it decrements, so the loop also ends for a field at
    // position 0, where an unsigned index cannot go below zero.
    auto put = [&text](std::size_t at, int value, int digits) {
        for (std::size_t i = at + digits; i-- > at; value /= 10) {
            text[i] = static_cast<char>('0' + value % 10);
        }
    };
    put(0, t.year, 4);
    put(5, t.month, 2);
    put(8, t.day, 2);
    put(11, t.hour, 2);
    put(14, t.minute, 2);
    put(17, t.second, 2);
    return text;
}

CSearchCopies MakeSearchCopies(std::string_view headline, std::string_view provider, std::string_view symbol)
{
    // The full-text index reads the UTF-8 copy of the headline, provider and symbol.
    std::string text;
    // The 2 is for the spaces, which keep the last word of one field from joining the first of the
    // next.
    text.reserve(headline.size() + provider.size() + symbol.size() + 2);
    text.append(headline).append(" ").append(provider).append(" ").append(symbol);
    CSearchCopies copies;
    copies.searchText = Windows1252ToUtf8(text);
    // Folded from the UTF-8 copy, not from the Windows-1252 text, so both copies hold the same
    // words.
    copies.foldedText = FoldedWords(copies.searchText);
    return copies;
}

bool AddHistory(CDbConnection& connection, const CHistoryEntry& entry)
{
    return AddHistoryRows(connection, {entry});
}

// Takes its own copy of the entries, so missing search copies can be filled in without touching
// the caller's. The views made below point into that copy, which must not be resized before the
// write returns.
bool AddHistoryRows(CDbConnection& connection, std::vector<CHistoryEntry> entries)
{
    std::vector<CHistoryRowView> rows;
    rows.reserve(entries.size());
    for (CHistoryEntry& e : entries) {
        // Only searchText is tested: a caller that fills it must fill foldedText too, or the row
        // is stored without folded words.
        if (e.searchText.empty()) {
            CSearchCopies copies = MakeSearchCopies(e.headline, e.provider, e.symbol);
            e.searchText = std::move(copies.searchText);
            e.foldedText = std::move(copies.foldedText);
        }
        rows.push_back({e.symbol, e.publishedUtc, e.timeText, e.headline, e.provider, e.link, e.source, e.firstSeenUtc,
                        e.shown, e.alerted, e.alertPhrase, e.searchText, e.foldedText, e.storedBy});
    }
    return AddHistoryRows(connection, rows);
}

bool AddHistoryRows(CDbConnection& connection, const std::vector<CHistoryRowView>& entries)
{
    // The rows go in by statements of several rows, one text for each row count, kept compiled per connection (see
    // Sql::kKeptWrite) at about 2 kB a row, so the counts are 1 to 16, which a quote page's new headlines rarely
    // pass, then 32 and 64 for the pages of a busy commit.
    constexpr std::size_t kMostRowsPerStatement = 64;
    constexpr std::size_t kValuesPerRow = 14;
    // What a row writes: every column but Id, the search copies among them, which are never read back.
    static const std::string kWritten = "Symbol, PublishedUtc, TimeText, Headline, Provider, Link, Source, "
                                        "FirstSeenUtc, Shown, Alerted, AlertPhrase, SearchText, FoldedText, StoredBy";
    // The largest prepared row count that fits what is left: 100 rows go as 64, then 32, then 4.
    auto rowsOfNext = [](std::size_t left) -> std::size_t {
        return left >= 64 ? 64 : left >= 32 ? 32 : std::min<std::size_t>(left, 16);
    };
    // Built once and indexed by row count. One text grows a row at a time and is kept only at
    // counts rowsOfNext can return; 20, for which it gives 16, stays empty.
    static const std::vector<std::string> texts = [rowsOfNext] {
        std::vector<std::string> byCount(kMostRowsPerStatement + 1);
        std::string text = std::string(Sql::kKeptWrite) + "INSERT INTO History (" + kWritten + ") VALUES ";
        for (std::size_t rows = 1; rows <= kMostRowsPerStatement; ++rows) {
            text += rows == 1 ? "" : ", ";
            // One question mark for each of the kValuesPerRow columns in kWritten. The last is
            // StoredBy, where an empty text is stored as NULL.
            text += "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULLIF(?, ''))";
            if (rowsOfNext(rows) == rows) {
                byCount[rows] = text;
            }
        }
        return byCount;
    }();
    bool written = true;
    CDbParams params;
    for (std::size_t first = 0; first < entries.size();) {
        const std::size_t rows = rowsOfNext(entries.size() - first);
        const std::size_t end = first + rows;
        params.clear();
        params.reserve(rows * kValuesPerRow);
        for (std::size_t i = first; i < end; ++i) {
            const CHistoryRowView& e = entries[i];
            // The values follow the order of kWritten: eight texts, the two flags, then four
            // texts.
            for (std::string_view text :
                 {e.symbol, e.publishedUtc, e.timeText, e.headline, e.provider, e.link, e.source, e.firstSeenUtc}) {
                params.push_back(CDbValue::Borrowed(text));
            }
            params.emplace_back(std::int32_t(e.shown ? 1 : 0));
            params.emplace_back(std::int32_t(e.alerted ? 1 : 0));
            for (std::string_view text : {e.alertPhrase, e.searchText, e.foldedText, e.storedBy}) {
                params.push_back(CDbValue::Borrowed(text));
            }
        }
        // The call stands before written, so a failed group does not keep later ones from being
        // tried, yet the result stays false.
        written = connection.ExecutePrepared(texts[rows], params) && written;
        first = end;
    }
    return written;
}

// With the mark at 100, rows 101 to 105 waiting and most 3, OFFSET 2 finds 103 and the mark moves
// there; with most 10 it finds none and MAX(Id) gives 105. In an empty table MAX(Id) is NULL, so
// the WHERE is not true and nothing changes.
int IndexNewHistory(CDbConnection& connection, std::int32_t most)
{
    // To the most-th row past the mark, or to the newest where fewer wait; kept compiled with its trigger's program.
    static const std::string text = std::string(Sql::kKeptWrite) +
                                    "UPDATE HistoryIndexed SET UpToId = COALESCE((SELECT Id FROM History WHERE Id > "
                                    "UpToId ORDER BY Id LIMIT 1 OFFSET ?), (SELECT MAX(Id) FROM History)) WHERE "
                                    "UpToId < (SELECT MAX(Id) FROM History)";
    // OFFSET counts from 0, so the most-th row is at most - 1; a value below 1 is taken as 1.
    const CDbParams params = {std::max<std::int32_t>(most, 1) - 1};
    if (connection.OnServer() || !connection.TryPrepared(text, params)) {
        // Any failure but a missing index is logged by the second try.
        if (!HoldsSearchIndex(connection)) {
            return 0;
        }
        if (!connection.ExecutePrepared(text, params)) {
            return -1;
        }
    }
    // No changed row means the mark was already at the newest id, which is not a failure.
    return connection.WriteChanges() > 0 ? 1 : 0;
}

bool MarkHistoryAlerted(CDbConnection& connection, const std::string& symbol, const std::string& link,
                        const std::string& headline, const std::string& phrase)
{
    // The newest row is chosen first and only then tested for Alerted = 0, so a second alert
    // neither replaces the first phrase nor marks an older row instead. Matching no row still
    // counts as success.
    return connection.Execute("UPDATE History SET Alerted = 1, AlertPhrase = ? WHERE Alerted = 0 AND Id = (SELECT "
                              "MAX(Id) FROM History WHERE Symbol = ? AND Link = ? AND Headline = ?)",
                              {phrase, symbol, link, headline});
}

// The probe needs m_connection, which is declared first and so is set first. It runs once, and the
// answer holds for this reader's lifetime.
CHistoryReader::CHistoryReader(CDatabase& db) : m_connection(db.Secondary()), m_fullText(HoldsSearchIndex(m_connection))
{
}

int CHistoryReader::Count(const CHistoryFilter& filter)
{
    CQuery query = Conditions(filter, m_fullText);
    std::int32_t count = 0;
    if (!m_connection.Execute("SELECT COUNT(*) FROM History" + query.where, query.params) ||
        !m_connection.BindLong(1, &count) || !m_connection.Fetch()) {
        // A count that cannot be read is also 0.
        return 0;
    }
    return count;
}

std::vector<CHistoryEntry> CHistoryReader::Page(const CHistoryFilter& filter, int offset, int limit)
{
    CQuery query = Conditions(filter, m_fullText);
    // LIMIT and OFFSET come last in the statement, so their values go after the filter's. Ordering
    // by Id within equal times gives rows of the same second a fixed place, so pages neither
    // repeat nor skip them.
    query.params.emplace_back(static_cast<std::int32_t>(limit));
    query.params.emplace_back(static_cast<std::int32_t>(offset));
    return ReadEntries(m_connection,
                       std::string("SELECT ") + kColumns + " FROM History" + query.where +
                           " ORDER BY PublishedUtc DESC, Id DESC LIMIT ? OFFSET ?",
                       query.params);
}

std::vector<CHistoryEntry> CHistoryReader::ShownSince(const std::string& fromUtc)
{
    return ReadEntries(m_connection,
                       std::string("SELECT ") + kColumns +
                           " FROM History WHERE Shown = 1 AND FirstSeenUtc >= ? ORDER BY Id",
                       {fromUtc});
}

std::vector<CHistoryEntry> CHistoryReader::After(std::int64_t afterId)
{
    return ReadEntries(m_connection, std::string("SELECT ") + kColumns + " FROM History WHERE Id > ? ORDER BY Id",
                       {CDbValue::Big(afterId)});
}

std::int64_t CHistoryReader::LastId()
{
    // Read as text because BindLong holds only 32 bits. COALESCE turns the NULL of an empty table
    // into 0, which leaves -1 to mean failure.
    char text[24] = {};
    if (!m_connection.Execute("SELECT COALESCE(MAX(Id), 0) FROM History") ||
        !m_connection.BindText(1, text, sizeof text) || !m_connection.Fetch()) {
        return -1;
    }
    return std::atoll(text);
}

void ShowHistoryRows(IHeadlineList& list, const std::vector<CHistoryEntry>& rows, int& colourCounter)
{
    // Starts empty on each call, while colourCounter belongs to the caller and lives on between
    // calls.
    std::string lastSymbol;
    for (const CHistoryEntry& entry : rows) {
        const int image = NextMarkerImage(entry.symbol, lastSymbol, colourCounter);
        list.AppendRow({entry.symbol, entry.timeText, entry.headline, entry.provider, image, entry.link});
    }
}

bool DeleteHistoryBefore(CDatabase& db, const std::string& cutUtc)
{
    // Compared as text, so the cut must have the form IsoUtc writes. On a SQLite file with the
    // index, a trigger takes the deleted rows that were indexed out of it.
    return db.Primary().Execute("DELETE FROM History WHERE FirstSeenUtc < ?", {cutUtc});
}

bool ExportHistoryCsv(CDatabase& db, const CHistoryFilter& filter, std::ostream& out,
                      const std::function<bool(int done, int total)>& progress, std::string& error)
{
    CHistoryReader reader(db);
    // Counted once, as the end of the loop and the total given to progress. With no rows the
    // output is the header alone.
    const int total = reader.Count(filter);
    out << "Symbol,Published,Headline,Provider,Source,Link,Alert\r\n";
    int done = 0;
    while (done < total) {
        std::vector<CHistoryEntry> page = reader.Page(filter, done, kExportPage);
        // Fewer rows than counted end here as a read error; without this test done would stop
        // growing and the loop would never end.
        if (page.empty()) {
            error = "the history could not be read";
            return false;
        }
        for (const CHistoryEntry& e : page) {
            // The time goes out unquoted, as an ISO text holds no comma, quote or line break.
            out << CsvField(Windows1252ToUtf8(e.symbol)) << ',' << e.publishedUtc << ','
                << CsvField(Windows1252ToUtf8(e.headline)) << ',' << CsvField(Windows1252ToUtf8(e.provider)) << ','
                << CsvField(Windows1252ToUtf8(e.source)) << ',' << CsvField(e.link) << ','
                << CsvField(e.alerted ? Windows1252ToUtf8(e.alertPhrase) : std::string()) << "\r\n";
        }
        done += static_cast<int>(page.size());
        if (!out) {
            error = "the file could not be written";
            return false;
        }
        // Also asked after the last page, so returning false there still cancels the export.
        if (progress && !progress(done, total)) {
            error = "the export was cancelled";
            return false;
        }
    }
    // Buffered output may fail only when it is flushed, so the stream is tested once more.
    out.flush();
    if (!out) {
        error = "the file could not be written";
        return false;
    }
    return true;
}

bool WriteHistoryCsv(CDatabase& db, const CHistoryFilter& filter, const std::string& path,
                     const std::function<bool(int done, int total)>& progress, std::string& error)
{
    // Beside the target, so the rename stays within one directory and an earlier file at path is
    // untouched until the export is complete.
    const std::string partial = path + ".part";
    // Binary, so the \r\n line ends go out as written on every platform.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "the file could not be written";
        return false;
    }
    bool written = ExportHistoryCsv(db, filter, out, progress, error);
    // Closed before the rename; a failed last write shows in the stream's state, tested next.
    out.close();
    // Tried only after a good export, so an error already set by ExportHistoryCsv is kept.
    if (written && (!out || std::rename(partial.c_str(), path.c_str()) != 0)) {
        error = "the file could not be written";
        written = false;
    }
    if (!written) {
        std::remove(partial.c_str());
    }
    return written;
}

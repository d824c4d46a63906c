/*
 * Imports a securities directory or a list of symbols from a text file into the database. The
 * bytes are brought into the stored encoding, parsed as CSV, matched to columns by header name and
 * cut to the field sizes before a statement runs. Each store then happens in one transaction, so a
 * failure partway leaves the earlier rows in place. Errors travel upwards as text, and the two
 * file imports at the end turn them into a report for the user.
 */
#include "core/directory/DirectoryImport.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "core/storage/Database.h"
#include "core/util/AsciiText.h"
#include "core/util/Csv.h"
#include "core/util/Windows1252.h"

namespace {
const char kOther[] = "Other";

// Plain ASCII passes as well. One malformed sequence is enough to answer false, and StoredText
// then keeps the whole text as it is.
bool IsUtf8(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t from = at;
        // A malformed sequence decodes as U+FFFD by moving one byte; a real U+FFFD takes three.
        if (NextCodePoint(text, at) == 0xFFFD && at - from != 3) {
            return false;
        }
    }
    return true;
}

// The file's text in the stored encoding: UTF-8 (with or without a byte order mark) is converted, any other
// text is taken as Windows-1252 already.
std::string StoredText(const std::string& bytes)
{
    std::string text = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    // The two bytes C3 A9 form valid UTF-8 and become the single byte E9. A lone E9 before a comma
    // is malformed UTF-8, so that text is left alone.
    return IsUtf8(text) ? Utf8ToWindows1252(text, EControlChars::Keep) : text;
}

// Header names compared without case and blanks: "Last Sale" is "lastsale".
std::string Folded(const std::string& name)
{
    std::string folded;
    for (unsigned char c : name) {
        if (!std::isspace(c) && c != '_' && c != '-') {
            folded += AsciiLower(static_cast<char>(c));
        }
    }
    return folded;
}

// The order of the names decides before the order of the columns: for the header "Ticker,Symbol"
// and the names symbol, ticker the answer is 1. The names must be given already folded, since only
// the header side is folded here. No match gives -1, which Field reads as an empty column.
int FindColumn(const std::vector<std::string>& header, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (Folded(header[i]) == name) {
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

std::string Field(const std::vector<std::string>& row, int column, int capacity)
{
    // Covers a column the header lacks and a row shorter than its header; both read as empty text.
    if (column < 0 || static_cast<std::size_t>(column) >= row.size()) {
        return {};
    }
    std::string text = row[column];
    std::size_t first = text.find_first_not_of(" \t");
    std::size_t last = text.find_last_not_of(" \t");
    // A field of blanks alone has no first character to find, and substr would throw on that
    // position, so it is handled apart.
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    // The directory record separates its fields with '|'.
    std::replace(text.begin(), text.end(), '|', '/');
    // Keeps at most capacity - 1 bytes. The stored encoding has one byte per character, so the cut
    // cannot split one.
    return text.substr(0, static_cast<std::size_t>(capacity - 1));
}

bool IsBlank(const std::vector<std::string>& record)
{
    // A record with no fields counts as blank too, and so does a row of bare commas.
    return std::all_of(record.begin(), record.end(),
                       [](const std::string& f) { return f.find_first_not_of(" \t") == std::string::npos; });
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    // An empty file inserts nothing and leaves the bytes empty, which still counts as read; false
    // means the file could not be opened.
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

bool Run(CDatabase& db, CDbConnection& connection, const CStatement& statement, const CDbParams& params,
         std::string& error)
{
    if (db.ExecuteOn(connection, statement, params)) {
        return true;
    }
    error = connection.LastError();
    return false;
}

// Statements of one transaction run on one connection, whatever connection the catalogue names.
template <typename Body> bool InOneTransaction(CDatabase& db, std::string& error, Body body)
{
    CDbConnection& connection = db.Primary();
    if (!connection.BeginTransaction()) {
        error = connection.LastError();
        return false;
    }
    // A failed Commit takes the same way out as a failed body, through the rollback below.
    if (body(connection) && connection.Commit()) {
        return true;
    }
    // A message the body left is kept. Otherwise the connection's own is taken, before Rollback
    // can replace it. The caller must pass in an empty error, or its old text would be reported.
    if (error.empty()) {
        error = connection.LastError();
    }
    connection.Rollback();
    return false;
}
} // namespace

// An empty error field in the result means success. The columns found are a proposal:
// DirectoryRecords takes the columns as a separate argument, so a caller can choose others.
CDirectoryFile ReadDirectoryFile(const std::string& bytes)
{
    CDirectoryFile file;
    CCsvTable table = ParseCsv(StoredText(bytes));
    if (!table.error.empty()) {
        file.error = "line " + std::to_string(table.errorLine) + ": " + table.error;
        return file;
    }
    std::size_t first = 0;
    // Blank lines above the header are passed over, so the first record with text in it is the
    // header.
    while (first < table.records.size() && IsBlank(table.records[first])) {
        ++first;
    }
    if (first == table.records.size()) {
        file.error = "line 1: the file holds no rows";
        return file;
    }
    file.header = table.records[first];
    file.columns.symbol = FindColumn(file.header, {"symbol", "ticker", "tickersymbol", "sym"});
    file.columns.name = FindColumn(file.header, {"name", "companyname", "company", "securityname", "description"});
    file.columns.sector = FindColumn(file.header, {"sector"});
    file.columns.industry = FindColumn(file.header, {"industry"});
    // Symbol is the one column a file must have. Without a sector or industry column,
    // DirectoryRecords puts the rows under "Other".
    if (file.columns.symbol < 0) {
        file.error = "line " + std::to_string(table.lines[first]) + ": no Symbol column in the header";
        return file;
    }
    for (std::size_t i = first + 1; i < table.records.size(); ++i) {
        if (!IsBlank(table.records[i])) {
            // Moved out to save a copy; the table is not read again after this loop.
            file.rows.push_back(std::move(table.records[i]));
        }
    }
    return file;
}

CDirectoryImport DirectoryRecords(const CDirectoryFile& file, const CImportColumns& columns)
{
    CDirectoryImport import;
    std::set<std::string> sectors;
    std::set<std::pair<std::string, std::string>> industries;
    for (const auto& row : file.rows) {
        CDirectoryRecord record;
        record.symbol = AsciiUppered(Field(row, columns.symbol, Sql::kSymbolCapacity));
        if (record.symbol.empty()) {
            // Blank rows were dropped by ReadDirectoryFile, so for its files this counts rows that
            // hold some text but no symbol.
            ++import.skipped;
            continue;
        }
        record.name = Field(row, columns.name, Sql::kNameCapacity);
        record.sector = Field(row, columns.sector, Sql::kSectorCapacity);
        record.industry = Field(row, columns.industry, Sql::kIndustryCapacity);
        // Filled in before the sets below are, so that the reported counts include "Other" just as
        // the stored rows do.
        if (record.sector.empty()) {
            record.sector = kOther;
        }
        if (record.industry.empty()) {
            record.industry = kOther;
        }
        sectors.insert(record.sector);
        // Counted as pairs: "Other" under Energy and "Other" under Finance are two industries.
        // Both inserts must come before the record is moved away.
        industries.insert({record.sector, record.industry});
        import.records.push_back(std::move(record));
    }
    import.sectors = sectors.size();
    import.industries = industries.size();
    return import;
}

bool StoreDirectory(CDatabase& db, const CDirectoryImport& import, std::string& error)
{
    return InOneTransaction(db, error, [&](CDbConnection& connection) {
        // All three tables are locked before the first delete, and the chain stops at the first
        // call that fails. Deleting and refilling share the transaction, so a failed import brings
        // the old directory back.
        if (!connection.LockForRebuild("MarketGuide") || !connection.LockForRebuild("MarketGuideIndustries") ||
            !connection.LockForRebuild("MarketGuideSectors") ||
            !Run(db, connection, Sql::kSecuritiesDeleteAll, {}, error) ||
            !Run(db, connection, Sql::kIndustriesDeleteAll, {}, error) ||
            !Run(db, connection, Sql::kSectorsDeleteAll, {}, error)) {
            return false;
        }
        std::set<std::string> sectors;
        std::set<std::pair<std::string, std::string>> industries;
        for (const CDirectoryRecord& record : import.records) {
            // The insert is true only the first time a sector is seen, so its row is written once,
            // ahead of the industries and securities that name it.
            if (sectors.insert(record.sector).second &&
                !Run(db, connection, Sql::kSectorInsert, {record.sector, ""}, error)) {
                return false;
            }
            if (industries.insert({record.sector, record.industry}).second &&
                !Run(db, connection, Sql::kIndustryInsert, {record.sector, record.industry, ""}, error)) {
                return false;
            }
            if (!Run(db, connection, Sql::kSecurityInsert, {record.sector, record.industry, record.name, record.symbol},
                     error)) {
                return false;
            }
        }
        return true;
    });
}

bool DirectoryIsImported(CDatabase& db)
{
    return db.Exists(Sql::kSectorsWithoutAddress, {});
}

std::vector<std::string> ReadSymbolFile(const std::string& bytes, std::string& error)
{
    CCsvTable table = ParseCsv(StoredText(bytes));
    if (!table.error.empty()) {
        error = "line " + std::to_string(table.errorLine) + ": " + table.error;
        return {};
    }
    // A header with a symbol column makes it a CSV file; otherwise each line's first field is a symbol.
    int column = 0;
    std::size_t first = 0;
    // Only the very first record is tried as a header. If it has no symbol column it is data
    // itself, and reading starts with it.
    if (!table.records.empty()) {
        int found = FindColumn(table.records[0], {"symbol", "ticker", "tickersymbol", "sym"});
        if (found >= 0) {
            column = found;
            first = 1;
        }
    }
    std::vector<std::string> symbols;
    std::set<std::string> seen;
    for (std::size_t i = first; i < table.records.size(); ++i) {
        std::string symbol = AsciiUppered(Field(table.records[i], column, Sql::kSymbolCapacity));
        // Keeps the first of each symbol in file order: the lines ibm, MSFT, IBM give IBM and
        // MSFT.
        if (!symbol.empty() && seen.insert(symbol).second) {
            symbols.push_back(symbol);
        }
    }
    return symbols;
}

bool StoreCustomList(CDatabase& db, const std::vector<std::string>& symbols, bool replace, std::string& error)
{
    // Symbols that need no insert. When adding, it starts with those already stored; when
    // replacing it starts empty, because the old rows are deleted first.
    std::set<std::string> listed;
    if (!replace) {
        for (std::string& symbol : db.ReadTexts(Sql::kCustomForList, {}, 1, Sql::kSymbolCapacity)) {
            listed.insert(AsciiUppered(symbol));
        }
    }
    return InOneTransaction(db, error, [&](CDbConnection& connection) {
        if (replace && !Run(db, connection, Sql::kCustomDeleteAll, {}, error)) {
            return false;
        }
        for (const std::string& symbol : symbols) {
            // Also drops repeats within the given symbols. They are compared as they stand with
            // upper-cased stored ones, so they must come upper-cased, as ReadSymbolFile returns
            // them.
            if (listed.insert(symbol).second && !Run(db, connection, Sql::kCustomInsert, {symbol}, error)) {
                return false;
            }
        }
        return true;
    });
}

std::string CustomListText(CDatabase& db)
{
    std::string text;
    for (const std::string& symbol : db.ReadTexts(Sql::kCustomForList, {}, 1, Sql::kSymbolCapacity)) {
        // One symbol per line without a header, the plain form ReadSymbolFile also takes.
        text += symbol + "\n";
    }
    return text;
}

bool ImportDirectoryFile(CDatabase& db, const std::string& path, std::string& report)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        report = "Cannot read " + path;
        return false;
    }
    CDirectoryFile file = ReadDirectoryFile(bytes);
    if (!file.error.empty()) {
        report = path + ", " + file.error;
        return false;
    }
    // Uses the columns just as the header matching found them, since nobody is asked here.
    CDirectoryImport import = DirectoryRecords(file, file.columns);
    std::string error;
    if (!StoreDirectory(db, import, error)) {
        report = "The directory could not be stored: " + error;
        return false;
    }
    report = "Imported " + std::to_string(import.records.size()) + " securities in " + std::to_string(import.sectors) +
             " sectors and " + std::to_string(import.industries) + " industries; " + std::to_string(import.skipped) +
             " rows without a symbol skipped.";
    return true;
}

bool ImportCustomListFile(CDatabase& db, const std::string& path, bool replace, std::string& report)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        report = "Cannot read " + path;
        return false;
    }
    std::string error;
    std::vector<std::string> symbols = ReadSymbolFile(bytes, error);
    // The error text is what marks a failure. An empty symbol list without an error goes on, and
    // with replace set it leaves the Custom list empty.
    if (!error.empty()) {
        report = path + ", " + error;
        return false;
    }
    if (!StoreCustomList(db, symbols, replace, error)) {
        report = "The Custom list could not be stored: " + error;
        return false;
    }
    // Counts the distinct symbols in the file, including those that were on the list already and
    // needed no new row.
    report = "Read " + std::to_string(symbols.size()) + " symbols into the Custom list.";
    return true;
}

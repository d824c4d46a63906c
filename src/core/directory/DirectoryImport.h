#pragma once

#include <string>
#include <vector>

class CDatabase;

// A market directory or a watchlist brought in from a file a user keeps: a stock screener's CSV download, a
// broker's export, a plain list of symbols. Texts come out in the stored encoding (Windows-1252).

// Which column of the file holds each field; -1 when none.
struct CImportColumns
{
    int symbol = -1;
    int name = -1;
    int sector = -1;
    int industry = -1;
};

struct CDirectoryFile
{
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows; // the records after the header, blank lines left out
    CImportColumns columns;                     // as guessed from the header names
    std::string error;                          // "line N: reason" when the file is refused
};

struct CDirectoryRecord
{
    std::string sector;
    std::string industry;
    std::string name;
    std::string symbol;
};

struct CDirectoryImport
{
    std::vector<CDirectoryRecord> records;
    int skipped = 0; // rows without a symbol
    std::size_t sectors = 0;
    std::size_t industries = 0;
};

CDirectoryFile ReadDirectoryFile(const std::string& bytes);
// The rows as they will be stored: cut to the table's fields, "Other" for a missing sector or industry.
CDirectoryImport DirectoryRecords(const CDirectoryFile& file, const CImportColumns& columns);
// Replaces the three directory tables in one transaction, as a Security run's save leaves them with the page
// addresses empty. On failure nothing changes and error says why.
bool StoreDirectory(CDatabase& db, const CDirectoryImport& import, std::string& error);
// Whether the directory came from a file: its sectors have no page address to gather from.
bool DirectoryIsImported(CDatabase& db);

// Symbols from a text file with one a line or a CSV file with a symbol column: upper case, cut to what the
// Custom table holds, duplicates dropped, in file order.
std::vector<std::string> ReadSymbolFile(const std::string& bytes, std::string& error);
// Adds to the Custom list (or replaces it) in one transaction; symbols already listed are not added twice.
bool StoreCustomList(CDatabase& db, const std::vector<std::string>& symbols, bool replace, std::string& error);
// One symbol a line.
std::string CustomListText(CDatabase& db);

// The command-line forms: read a file, store it, and say in report what was done or why not.
bool ImportDirectoryFile(CDatabase& db, const std::string& path, std::string& report);
bool ImportCustomListFile(CDatabase& db, const std::string& path, bool replace, std::string& report);

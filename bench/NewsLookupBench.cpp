// The NEWS lookup that runs before every headline is stored, at 1,000 and at 1,000,000 rows. NEWS keeps every
// headline ever seen, so the lookup must not slow down as it grows: the goal is a ratio under 3. Beside it the
// same lookup as a prepared raw sqlite3 statement on the same file, the limit of what ODBC adds. Then new
// headlines stored with their History rows, each in a commit of its own and twenty to a page's one commit; and a
// first-round page (five new headlines, each looked up and stored, one commit) beside the same statements through
// raw sqlite3, the limit of what the store adds.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "TestSupport.h"
#include "core/app/Settings.h"
#include "core/headlines/HeadlineStore.h"
#include "core/log/LogFile.h"
#include "core/storage/Database.h"
#include "core/storage/History.h"
#include "core/util/SearchText.h"
#include "core/util/Windows1252.h"

namespace {
constexpr int kSymbols = 5000;

std::string SymbolOf(int row)
{
    return "S" + std::to_string(row % kSymbols);
}

// A database file with this many NEWS rows, kept in /tmp across runs; made again when its row count is off.
class CNewsFile
{
public:
    explicit CNewsFile(int rows)
        : m_path((std::filesystem::temp_directory_path() / ("tallyvane-bench-news-" + std::to_string(rows) + ".dat"))
                     .string()),
          m_log(m_dir.File("Log.txt")), m_primary(m_log, CSettings().dbConnection, CSettings().dbPassword),
          m_secondary(m_log, CSettings().dbConnection, CSettings().dbPassword), m_db(m_primary, m_secondary)
    {
        m_ok = (RowCount() == rows || Make(rows)) && m_primary.Connect(m_path) && m_secondary.Connect(m_path);
    }
    CDatabase& Db() { return m_db; }
    const std::string& Path() const { return m_path; }
    bool Ok() const { return m_ok; }

private:
    // Connections are never closed, so the checks and the filling go through pairs of their own.
    struct CPair
    {
        CDbConnection primary;
        CDbConnection secondary;
        CDatabase db{primary, secondary};
        explicit CPair(CLogFile& log)
            : primary(log, CSettings().dbConnection, CSettings().dbPassword),
              secondary(log, CSettings().dbConnection, CSettings().dbPassword)
        {
        }
    };

    int RowCount()
    {
        CPair pair(m_log);
        if (!std::filesystem::exists(m_path) || !pair.secondary.Connect(m_path)) {
            return -1;
        }
        return pair.db.Count({"SELECT COUNT (*) FROM NEWS", EConnection::Secondary});
    }
    bool Make(int rows)
    {
        std::filesystem::copy_file(TALLYVANE_SUPPLIED_DB, m_path, std::filesystem::copy_options::overwrite_existing);
        CPair pair(m_log);
        if (!pair.primary.Connect(m_path) || !pair.primary.Execute("BEGIN")) {
            return false;
        }
        bool ok = true;
        for (int row = 0; row < rows && ok; ++row) {
            ok = pair.db.Execute(Sql::kNewsInsert, {SymbolOf(row), row, "http://127.0.0.1:8642/news/" + SymbolOf(row)});
        }
        return pair.primary.Execute("COMMIT") && ok;
    }

    std::string m_path;
    CTempDir m_dir;
    CLogFile m_log;
    CDbConnection m_primary;
    CDbConnection m_secondary;
    CDatabase m_db;
    bool m_ok = false;
};

CNewsFile& FileWith(int rows)
{
    static std::map<int, std::unique_ptr<CNewsFile>> files;
    auto& file = files[rows];
    if (!file) {
        file = std::make_unique<CNewsFile>(rows);
    }
    return *file;
}

// Half the lookups find a stored headline (a known headline ends a page), half do not (a new one is stored).
// lookUp answers whether the symbol has a row with the news value.
void RunLookups(benchmark::State& state, int rows, const std::function<bool(const std::string&, std::int32_t)>& lookUp)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, rows - 1);
    std::int64_t found = 0;
    bool known = true;
    for (auto _ : state) {
        int row = pick(random);
        found += lookUp(SymbolOf(row), known ? row : rows + row);
        known = !known;
    }
    state.counters["found"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}

void BM_NewsLookup(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    CNewsFile& file = FileWith(rows);
    if (!file.Ok()) {
        state.SkipWithError("cannot make the NEWS file");
        return;
    }
    RunLookups(state, rows, [&](const std::string& symbol, std::int32_t news) {
        return file.Db().Exists(Sql::kNewsLookup, {symbol, news});
    });
}

void BM_NewsLookupRawSqlite(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    CNewsFile& file = FileWith(rows);
    sqlite3* db = nullptr;
    sqlite3_stmt* lookup = nullptr;
    if (!file.Ok() || sqlite3_open(file.Path().c_str(), &db) != SQLITE_OK ||
        sqlite3_prepare_v2(db, Sql::kNewsLookup.text, -1, &lookup, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the NEWS file");
        sqlite3_close(db);
        return;
    }
    RunLookups(state, rows, [&](const std::string& symbol, std::int32_t news) {
        sqlite3_bind_text(lookup, 1, symbol.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(lookup, 2, news);
        const bool found = sqlite3_step(lookup) == SQLITE_ROW;
        sqlite3_reset(lookup);
        return found;
    });
    sqlite3_finalize(lookup);
    sqlite3_close(db);
}

// A fresh store through the program's own ODBC connections.
struct CFreshStore
{
    CTempDir dir;
    CLogFile log{dir.File("Log.txt")};
    CDbConnection primary{log, CSettings().dbConnection, CSettings().dbPassword};
    CDbConnection secondary{log, CSettings().dbConnection, CSettings().dbPassword};
    CDatabase db{primary, secondary};

    bool Open()
    {
        const std::string path = FreshDatabase(dir);
        return primary.Connect(path) && secondary.Connect(path);
    }
};

CHeadlineItem NewItem(int row)
{
    CHeadlineItem item;
    item.headline = "Company " + std::to_string(row % 5000) + " reports quarter " + std::to_string(row);
    item.link = "http://127.0.0.1:8642/news/" + std::to_string(row);
    item.provider = "Reuters";
    item.timeText = "9:45am";
    return item;
}

// Every headline new, as in a sector's first round; range(0) headlines to a commit.
void BM_StoreNewHeadlines(benchmark::State& state)
{
    const int perPage = static_cast<int>(state.range(0));
    CFreshStore fresh;
    if (!fresh.Open()) {
        state.SkipWithError("cannot open a fresh database");
        return;
    }
    CHeadlineStore store(fresh.db);
    int row = 0;
    for (auto _ : state) {
        store.BeginPage();
        for (int i = 0; i < perPage; ++i, ++row) {
            store.Store(CHeadlineStore::MakeEntry(SymbolOf(row), NewItem(row), "Quote page", ESeenRule::QuotePage),
                        true, 1797600000);
        }
        store.CommitPage();
    }
    state.SetItemsProcessed(state.iterations() * perPage);
}

constexpr int kFirstRoundPerPage = 5;

// A page of a sector's first round as the headline job stores it: each headline looked up, then all stored.
void BM_FirstRoundPage(benchmark::State& state)
{
    CFreshStore fresh;
    if (!fresh.Open()) {
        state.SkipWithError("cannot open a fresh database");
        return;
    }
    CHeadlineStore store(fresh.db);
    std::vector<CNewsEntry> page;
    int row = 0;
    for (auto _ : state) {
        page.clear();
        const std::string symbol = SymbolOf(row / kFirstRoundPerPage);
        for (int i = 0; i < kFirstRoundPerPage; ++i, ++row) {
            CNewsEntry entry = CHeadlineStore::MakeEntry(symbol, NewItem(row), "Quote page", ESeenRule::QuotePage);
            if (!store.IsSeen(entry)) {
                page.push_back(std::move(entry));
            }
        }
        store.BeginPage();
        for (const CNewsEntry& entry : page) {
            store.Store(entry, true, 1797600000);
        }
        store.CommitPage();
    }
    state.SetItemsProcessed(state.iterations() * kFirstRoundPerPage);
}

// The same rows through raw sqlite3, each statement prepared once: the same lookups (the symbol's, then each
// headline's where the symbol has rows), the NEWS inserts, the page's History rows in one statement, one commit.
void BM_FirstRoundPageRawSqlite(benchmark::State& state)
{
    CTempDir dir;
    const std::string path = FreshDatabase(dir);
    sqlite3* db = nullptr;
    sqlite3_stmt* hasSymbol = nullptr;
    sqlite3_stmt* lookup = nullptr;
    sqlite3_stmt* news = nullptr;
    sqlite3_stmt* history = nullptr;
    std::string historyText = "INSERT INTO History (Symbol, PublishedUtc, TimeText, Headline, Provider, Link, Source, "
                              "FirstSeenUtc, Shown, Alerted, AlertPhrase, SearchText, FoldedText, StoredBy) VALUES ";
    for (int i = 0; i < kFirstRoundPerPage; ++i) {
        historyText += i == 0 ? "" : ", ";
        historyText += "(?, ?, ?, ?, ?, ?, ?, ?, 1, 0, '', ?, ?, NULL)";
    }
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(db, Sql::kNewsHasSymbol.text, -1, &hasSymbol, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, Sql::kNewsSeenOnPage.text, -1, &lookup, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "INSERT INTO NEWS (symbol, news, url, ItemId, TextHash) VALUES (?, ?, ?, NULL, ?) ON "
                           "CONFLICT DO NOTHING",
                           -1, &news, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, historyText.c_str(), -1, &history, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open a fresh database");
        sqlite3_close(db);
        return;
    }
    const std::string now = IsoUtc(1797600000);
    std::vector<CNewsEntry> page;
    int row = 0;
    for (auto _ : state) {
        page.clear();
        const std::string symbol = SymbolOf(row / kFirstRoundPerPage);
        sqlite3_bind_text(hasSymbol, 1, symbol.c_str(), -1, SQLITE_STATIC);
        const bool symbolHasRows = sqlite3_step(hasSymbol) == SQLITE_ROW;
        sqlite3_reset(hasSymbol);
        for (int i = 0; i < kFirstRoundPerPage; ++i, ++row) {
            CNewsEntry entry = CHeadlineStore::MakeEntry(symbol, NewItem(row), "Quote page", ESeenRule::QuotePage);
            bool seen = false;
            if (symbolHasRows) {
                sqlite3_bind_text(lookup, 1, entry.symbol.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int(lookup, 2, entry.newsValue);
                sqlite3_bind_text(lookup, 3, entry.item.link.c_str(), -1, SQLITE_STATIC);
                seen = sqlite3_step(lookup) == SQLITE_ROW;
                sqlite3_reset(lookup);
            }
            if (!seen) {
                page.push_back(std::move(entry));
            }
        }
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        std::vector<std::string> texts;
        texts.reserve(page.size() * 2);
        int column = 1;
        for (const CNewsEntry& entry : page) {
            sqlite3_bind_text(news, 1, entry.symbol.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(news, 2, entry.newsValue);
            sqlite3_bind_text(news, 3, entry.item.link.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(news, 4, entry.textHash.c_str(), -1, SQLITE_STATIC);
            sqlite3_step(news);
            sqlite3_reset(news);
            const std::string& search =
                texts.emplace_back(Windows1252ToUtf8(entry.item.headline + " " + entry.item.provider + " " + symbol));
            const std::string& folded = texts.emplace_back(FoldedWords(search));
            for (const std::string* text : {&entry.symbol, &now, &entry.item.timeText, &entry.item.headline,
                                            &entry.item.provider, &entry.item.link}) {
                sqlite3_bind_text(history, column++, text->c_str(), -1, SQLITE_STATIC);
            }
            sqlite3_bind_text(history, column++, "Quote page", -1, SQLITE_STATIC);
            sqlite3_bind_text(history, column++, now.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(history, column++, search.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(history, column++, folded.c_str(), -1, SQLITE_STATIC);
        }
        sqlite3_step(history);
        sqlite3_reset(history);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(hasSymbol);
    sqlite3_finalize(lookup);
    sqlite3_finalize(news);
    sqlite3_finalize(history);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kFirstRoundPerPage);
}
} // namespace

BENCHMARK(BM_NewsLookup)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewsLookupRawSqlite)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreNewHeadlines)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstRoundPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstRoundPageRawSqlite)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// The NEWS lookup that runs before every headline is stored, at 1,000 and at 1,000,000 rows. NEWS keeps every
// headline ever seen, so the lookup must not slow down as it grows: the goal is a ratio under 3. Beside it the
// same lookup as a prepared raw sqlite3 statement on the same file, the limit of what ODBC adds. Then new
// headlines stored with their History rows, each in a commit of its own and twenty to a page's one commit.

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

// Every headline new, as in a sector's first round; range(0) headlines to a commit.
void BM_StoreNewHeadlines(benchmark::State& state)
{
    const int perPage = static_cast<int>(state.range(0));
    CTempDir dir;
    CLogFile log(dir.File("Log.txt"));
    CDbConnection primary(log, CSettings().dbConnection, CSettings().dbPassword);
    CDbConnection secondary(log, CSettings().dbConnection, CSettings().dbPassword);
    CDatabase db(primary, secondary);
    const std::string path = FreshDatabase(dir);
    if (!primary.Connect(path) || !secondary.Connect(path)) {
        state.SkipWithError("cannot open a fresh database");
        return;
    }
    CHeadlineStore store(db);
    int row = 0;
    for (auto _ : state) {
        store.BeginPage();
        for (int i = 0; i < perPage; ++i, ++row) {
            CHeadlineItem item;
            item.headline = "Company " + std::to_string(row % 5000) + " reports quarter " + std::to_string(row);
            item.link = "http://127.0.0.1:8642/news/" + std::to_string(row);
            store.Store(CHeadlineStore::MakeEntry(SymbolOf(row), item, "Quote page", ESeenRule::QuotePage), true,
                        1797600000);
        }
        store.CommitPage();
    }
    state.SetItemsProcessed(state.iterations() * perPage);
}
} // namespace

BENCHMARK(BM_NewsLookup)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewsLookupRawSqlite)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreNewHeadlines)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

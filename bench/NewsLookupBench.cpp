// The NEWS lookup that runs before every headline is stored, at 1,000 and at 1,000,000 rows. NEWS keeps every
// headline ever seen, so the lookup must not slow down as it grows: the goal is a ratio under 3.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "TestSupport.h"
#include "core/app/Settings.h"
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
void BM_NewsLookup(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    CNewsFile& file = FileWith(rows);
    if (!file.Ok()) {
        state.SkipWithError("cannot make the NEWS file");
        return;
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, rows - 1);
    std::int64_t found = 0;
    bool known = true;
    for (auto _ : state) {
        int row = pick(random);
        std::int32_t news = known ? row : rows + row;
        found += file.Db().Exists(Sql::kNewsLookup, {SymbolOf(row), news});
        known = !known;
    }
    state.counters["found"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}
} // namespace

BENCHMARK(BM_NewsLookup)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

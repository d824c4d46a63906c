// History at a million rows. Opening the window (the count and the first page, as the History window reads
// them through ODBC) and a word search are measured beside a bare SELECT COUNT(*) on the same table with raw
// sqlite3 in the same run; goals: opening under 300 ms, a word search under 50 ms at the 95th percentile.
// Storing a headline with its History row is measured beside the NEWS insert alone; goal: under 2 times.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/app/Settings.h"
#include "core/headlines/HeadlineStore.h"
#include "core/log/LogFile.h"
#include "core/storage/Database.h"
#include "core/storage/History.h"
#include "core/util/SearchText.h"

namespace {
// Measures reading and searching a large History table, and storing single headlines in a small
// one. The three reading benchmarks share one generated file, which the first of them builds if it
// is not there and later runs reuse. HeadlineOf supplies the text both for that file and for the
// storing benchmark, so the searched words come from the same list as the stored ones.
// StoreHeadline works on its own fresh database and leaves the shared file's row count alone,
// which matters because that count decides whether the file is reused.
constexpr int kRows = 1000000;
const char* const kWords[] = {"shares",   "merger",  "profit",   "guidance", "lawsuit", "dividend", "upgrade", "recall",
                              "contract", "buyback", "earnings", "outlook",  "warning", "acquires", "partners"};
constexpr int kWordCount = static_cast<int>(std::size(kWords));

std::string HeadlineOf(int row)
{
    // The text depends on the row number alone, so a rebuilt file is identical. Row 100 gives
    // "Company100 earnings partners after quarter 3": 100 % 15 is 10, 100 / 7 % 15 is 14, and 100
    // % 97 is 3.
    return "Company" + std::to_string(row % 5000) + " " + kWords[row % kWordCount] + " " +
           kWords[(row / 7) % kWordCount] + " after quarter " + std::to_string(row % 97);
}

// A database file with a million History rows, kept in /tmp across runs and made with raw sqlite3 (the same
// columns the program fills), all of them indexed.
std::string MillionRowFile()
{
    const std::string path = (std::filesystem::temp_directory_path() / "tallyvane-bench-history.dat").string();
    sqlite3* db = nullptr;
    if (std::filesystem::exists(path) && sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM History, HistoryIndexed WHERE Id <= UpToId", -1, &count, nullptr);
        const bool ready = count && sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int(count, 0) == kRows;
        sqlite3_finalize(count);
        sqlite3_close(db);
        if (ready) {
            return path;
        }
    }
    std::filesystem::copy_file(TALLYVANE_SUPPLIED_DB, path, std::filesystem::copy_options::overwrite_existing);
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO History (Symbol, PublishedUtc, TimeText, Headline, Provider, Link, Source, "
                       "FirstSeenUtc, Shown, Alerted, AlertPhrase, SearchText, FoldedText) VALUES (?, ?, '9:45am', ?, "
                       "'Reuters', ?, 'Quote page', ?, 1, 0, '', ?, ?)",
                       -1, &insert, nullptr);
    for (int row = 0; row < kRows; ++row) {
        const std::string symbol = "S" + std::to_string(row % 5000);
        const std::string when = IsoUtc(1700000000 + row * 30LL);
        const std::string headline = HeadlineOf(row);
        const std::string link = "http://127.0.0.1:8642/news/" + std::to_string(row);
        const std::string search = headline + " Reuters " + symbol;
        const std::string folded = FoldedWords(search);
        const std::string* texts[] = {&symbol, &when, &headline, &link, &when, &search, &folded};
        for (int i = 0; i < 7; ++i) {
            sqlite3_bind_text(insert, i + 1, texts[i]->c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // Indexed for search, as the program's store does once it is idle.
    sqlite3_exec(db, "UPDATE HistoryIndexed SET UpToId = (SELECT MAX(Id) FROM History)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// Members are built in the order declared and each needs the ones above it: the log lies in dir,
// the connections take the log, and db takes both connections. Keep that order when adding to it.
struct CConnections
{
    CTempDir dir;
    CLogFile log{dir.File("Log.txt")};
    CDbConnection primary{log, CSettings().dbConnection, ""};
    CDbConnection secondary{log, CSettings().dbConnection, ""};
    CDatabase db{primary, secondary};
    explicit CConnections(const std::string& path)
    {
        primary.Connect(path);
        secondary.Connect(path);
    }
};

void BareCount(benchmark::State& state)
{
    const std::string path = MillionRowFile();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    for (auto _ : state) {
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM History, HistoryIndexed WHERE Id <= UpToId", -1, &count, nullptr);
        sqlite3_step(count);
        benchmark::DoNotOptimize(sqlite3_column_int(count, 0));
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
}

void OpenWindow(benchmark::State& state)
{
    CConnections c(MillionRowFile());
    for (auto _ : state) {
        // A new reader each time keeps anything it might hold from carrying over; the connections
        // stay open throughout.
        CHistoryReader reader(c.db);
        benchmark::DoNotOptimize(reader.Count({}));
        benchmark::DoNotOptimize(reader.Page({}, 0, 200).size());
    }
}

// Each iteration one word, as a user types it; the 95th percentile over the words is reported.
void WordSearch(benchmark::State& state)
{
    CConnections c(MillionRowFile());
    CHistoryReader reader(c.db);
    std::vector<double> milliseconds;
    int word = 0;
    for (auto _ : state) {
        CHistoryFilter filter;
        // The company number moves by 37 each time, so the 60 searches all differ although the
        // words repeat after 15. The fourth is "guidance company111".
        filter.query = std::string(kWords[word % kWordCount]) + " company" + std::to_string(word * 37 % 5000);
        ++word;
        // The samples start after the filter is built, so they cover only the count and the first
        // 200 rows.
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(reader.Count(filter));
        benchmark::DoNotOptimize(reader.Page(filter, 0, 200).size());
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    // With 60 samples the index is 57, the third slowest search.
    state.counters["p95_ms"] = milliseconds[milliseconds.size() * 95 / 100];
}

void StoreHeadline(benchmark::State& state)
{
    const bool withHistory = state.range(0) != 0;
    CTempDir dir;
    CConnections c(FreshDatabase(dir));
    CHeadlineStore store(c.db);
    int row = 0;
    for (auto _ : state) {
        CHeadlineItem item;
        item.headline = HeadlineOf(row);
        item.link = "http://127.0.0.1:8642/news/" + std::to_string(row);
        // The entry is made in both variants, so they differ only in what is stored. row moves on
        // here, after the headline and link have used it.
        CNewsEntry entry =
            CHeadlineStore::MakeEntry("S" + std::to_string(row++ % 5000), item, "Quote page", ESeenRule::QuotePage);
        if (withHistory) {
            store.Store(entry, true, 1797600000);
        } else {
            c.db.Execute(Sql::kNewsStore, {entry.symbol, entry.newsValue, entry.item.link, "", entry.textHash});
        }
    }
    state.SetLabel(withHistory ? "NEWS and History" : "NEWS alone");
}
} // namespace

BENCHMARK(BareCount)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(WordSearch)->Unit(benchmark::kMillisecond)->Iterations(60);
// The fixed count makes both variants store the same rows, 0 to 299.
BENCHMARK(StoreHeadline)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK_MAIN();

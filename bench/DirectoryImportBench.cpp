// A 10,000-row screener file imported as the File menu does it (read, columns found, one transaction), against
// the same rows inserted with raw sqlite3 prepared statements in one transaction on the same kind of file: the
// import's floor. The goal is under a second for the import.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "TestSupport.h"
#include "core/app/Settings.h"
#include "core/directory/DirectoryImport.h"
#include "core/log/LogFile.h"
#include "core/storage/Database.h"

namespace {
// Both benchmarks write kRows directory rows to a fresh database, one through the program's import
// and one through bare SQLite calls. The import parses the generated CSV text again in each
// iteration, then hands its records to StoreDirectory. The SQLite side has no text to parse: it
// builds its values in the loop and reuses one prepared statement.
constexpr int kRows = 10000;

const std::string& ScreenerFile()
{
    // The text is built on the first call and kept, so later calls return the same string by
    // reference.
    static const std::string text = [] {
        std::string csv = "Symbol,Name,Last Sale,Net Change,% Change,Market Cap,Country,IPO Year,Volume,Sector,"
                          "Industry\r\n";
        const char* sectors[] = {"Technology", "Finance", "Health Care", "Energy", "Utilities", "Industrials"};
        for (int i = 0; i < kRows; ++i) {
            // The name holds a comma and so must stay in quotes. Row 141 becomes S141, "Company
            // 141, Inc. Common Stock", $61.25, Energy, Industry 1.
            csv += "S" + std::to_string(i) + ",\"Company " + std::to_string(i) + ", Inc. Common Stock\",$" +
                   std::to_string(10 + i % 90) + ".25,0.5,1.2%,1.5E9,United States,2001,120000," + sectors[i % 6] +
                   ",Industry " + std::to_string(i % 140) + "\r\n";
        }
        return csv;
    }();
    return text;
}

void ImportThroughTheProgram(benchmark::State& state)
{
    // Declared first so that it outlives the log and the connections, which use files inside it.
    CTempDir dir;
    CLogFile log(dir.File("Log.txt"));
    std::string path = FreshDatabase(dir);
    CDbConnection primary(log, CSettings().dbConnection, "");
    CDbConnection secondary(log, CSettings().dbConnection, "");
    primary.Connect(path);
    secondary.Connect(path);
    CDatabase db(primary, secondary);
    for (auto _ : state) {
        CDirectoryFile file = ReadDirectoryFile(ScreenerFile());
        std::string error;
        if (!StoreDirectory(db, DirectoryRecords(file, file.columns), error)) {
            state.SkipWithError(error.c_str());
        }
    }
    state.counters["rows"] = kRows;
}

void RawSqliteInsert(benchmark::State& state)
{
    CTempDir dir;
    std::string path = FreshDatabase(dir);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO MarketGuide (sector, industry, name, security) VALUES (?, ?, ?, ?)", -1,
                       &insert, nullptr);
    for (auto _ : state) {
        // The delete belongs to the same transaction and is timed with it; it keeps the table at
        // kRows rows however many iterations run.
        sqlite3_exec(db, "BEGIN; DELETE FROM MarketGuide", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRows; ++i) {
            std::string symbol = "S" + std::to_string(i);
            std::string name = "Company " + std::to_string(i) + ", Inc. Common Stock";
            std::string industry = "Industry " + std::to_string(i % 140);
            sqlite3_bind_text(insert, 1, "Technology", -1, SQLITE_STATIC);
            // SQLITE_TRANSIENT makes SQLite copy the text, as these strings end with each pass;
            // the literal above lives on and needs no copy.
            sqlite3_bind_text(insert, 2, industry.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, symbol.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // A stepped statement must be reset before its parameters can be bound again for the
            // next row.
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // The statement has to go before the connection, since sqlite3_close refuses to close while
    // one is still open.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.counters["rows"] = kRows;
}
} // namespace

BENCHMARK(ImportThroughTheProgram)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(RawSqliteInsert)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();

// A desk shared on PostgreSQL, measured in one run: headlines stored per second on PostgreSQL beside SQLite (the
// same store, NEWS and History in one transaction), and a sector's pages gathered per second by one copy beside
// two copies sharing the store (leases, host turns, each following the other's History). The site answers each
// page after 10 ms, as a near remote site would at best, so the limit is one copy waiting for its pages; goal:
// two copies together at least 1.6 times one. Each figure three times, with min, median and max. The cluster is
// the tests' throw-away one, which runs without fsync: its store rate is the server's work, not a disk's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "DeskCopy.h"
#include "PageServer.h"
#include "QuotePages.h"
#include "core/headlines/HeadlineStore.h"
#include "core/storage/TableOps.h"

namespace {
constexpr int kPages = 60;
constexpr int kHeadlinesPerPage = 5;
constexpr auto kSiteAnswerTime = std::chrono::milliseconds(10);

void UsePostgres(bool on)
{
    // The cluster is this process's own, started at the first PostgreSQL store and stopped at the end.
    if (on) {
        setenv("TALLYVANE_TEST_DB", "postgresql", 1);
    } else {
        unsetenv("TALLYVANE_TEST_DB");
    }
}

void StoreHeadlines(benchmark::State& state)
{
    const bool postgres = state.range(0) != 0;
    UsePostgres(postgres);
    CCoreFixture core;
    CHeadlineStore store(core.db);
    int row = 0;
    for (auto _ : state) {
        CHeadlineItem item;
        item.headline = "Company" + std::to_string(row) + " shares rise after quarter " + std::to_string(row % 97);
        item.link = "http://127.0.0.1:8642/news/" + std::to_string(row);
        const CNewsEntry entry =
            CHeadlineStore::MakeEntry("S" + std::to_string(row++ % 500), item, "Quote page", ESeenRule::QuotePage);
        benchmark::DoNotOptimize(store.Store(entry, true, 1797600000));
    }
    state.counters["headlines_per_s"] = benchmark::Counter(static_cast<double>(row), benchmark::Counter::kIsRate);
    state.SetLabel(postgres ? "PostgreSQL" : "SQLite");
}

void GatherPages(benchmark::State& state)
{
    const int copies = static_cast<int>(state.range(0));
    UsePostgres(true);
    CPageServer site;
    site.Handle("/q", [&](const httplib::Request& request, httplib::Response& response) {
        std::this_thread::sleep_for(kSiteAnswerTime);
        const std::string symbol = request.get_param_value("s");
        std::vector<CEntry> entries;
        for (int i = 0; i < kHeadlinesPerPage; ++i) {
            entries.push_back(At(symbol + " headline " + std::to_string(i), "Mon 9:0" + std::to_string(i) + "am"));
        }
        response.set_content(QuotePage(entries), "text/html");
    });
    double pagesPerSecond = 0;
    double requestsPerPage = 0;
    for (auto _ : state) {
        const std::size_t requestsBefore = site.Requests().size();
        CCoreFixture first;
        for (int i = 0; i < kPages; ++i) {
            const std::string symbol = "S" + std::to_string(i);
            AddSecurityRow(first.db, "Technology", "Software", "Company " + symbol, symbol);
        }
        std::vector<std::unique_ptr<CDeskCopy>> desk;
        for (int c = 0; c < copies; ++c) {
            desk.push_back(std::make_unique<CDeskCopy>(first, site.Host(), "user" + std::to_string(c)));
        }
        // Each copy on a thread of its own, as each program on its own window thread; a page counts once its
        // headlines are stored and shown.
        std::atomic<int> pagesDone{0};
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (auto& copy : desk) {
            threads.emplace_back([&pagesDone, &copy] {
                int counted = 0;
                while (pagesDone < kPages) {
                    if (copy->job.WaitingForTransfer()) {
                        std::this_thread::sleep_for(std::chrono::microseconds(50));
                        continue;
                    }
                    copy->job.Step();
                    if (copy->job.State() == 5 && copy->counters.pagesRead > counted) {
                        pagesDone += copy->counters.pagesRead - counted;
                        counted = copy->counters.pagesRead;
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        pagesPerSecond = pagesDone / seconds;
        // 1: no page was asked for twice.
        requestsPerPage = static_cast<double>(site.Requests().size() - requestsBefore) / pagesDone;
    }
    state.counters["pages_per_s"] = pagesPerSecond;
    state.counters["requests_per_page"] = requestsPerPage;
    state.SetLabel(copies == 1 ? "one copy" : std::to_string(copies) + " copies sharing");
}

double Min(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

double Max(const std::vector<double>& v)
{
    return *std::max_element(v.begin(), v.end());
}
} // namespace

BENCHMARK(StoreHeadlines)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500)
    ->Repetitions(3)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);
BENCHMARK(GatherPages)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);
BENCHMARK_MAIN();

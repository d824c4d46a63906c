// The directory's record set at 100,000 records, and the security job's scan of one full industry page
// (1,000,000 bytes, one position per step). Goal: the whole scan of that page under 50 ms of CPU time.

#include <benchmark/benchmark.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "core/app/JobCodes.h"
#include "core/directory/RecordTree.h"
#include "core/directory/SecurityDirJob.h"

namespace {

// Times two separate things: filling a record tree with shuffled records, and stepping a job
// across one page served by a local HTTP server. Both inputs are generated here, with Symbol
// turning each number into a distinct run of letters. In the second benchmark each iteration first
// steps a new job, untimed, until it reaches state 6, then times the steps until it leaves that
// state. The tree is emptied before the next iteration, so each scan starts with no records.
std::string Symbol(int n)
{
    std::string symbol;
    do {
        // Letters come out lowest digit first: 0 gives A, 25 gives Z, 26 gives AB. Only 0 ends in
        // a zero digit, so no two numbers share a symbol.
        symbol += static_cast<char>('A' + n % 26);
        n /= 26;
    } while (n > 0);
    return symbol;
}

std::vector<std::string> SecurityRecords(int count)
{
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back("Technology|Application Software|Company " + std::to_string(i) + " Inc.|" + Symbol(i));
    }
    // The fixed seed repeats the same order from run to run, and the tree does not receive the
    // records in numbered order.
    std::shuffle(texts.begin(), texts.end(), std::mt19937(42));
    return texts;
}

void BM_RecordTreeInsert(benchmark::State& state)
{
    const std::vector<std::string> texts = SecurityRecords(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CRecordTree tree;
        for (const std::string& text : texts) {
            // Creating the CFieldString is timed together with its insertion.
            tree.Insert(new CFieldString(text), true);
        }
        benchmark::DoNotOptimize(tree.Root());
        state.PauseTiming(); // the deletion is not part of the insertion
        tree.RemoveAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecordTreeInsert)->Arg(100000)->Unit(benchmark::kMillisecond);

// An industry page as the directory host writes it, filled with companies to just under the buffer.
std::string IndustryPage(int& companies)
{
    std::string page = "<html><body><table><tr><td><font face=arial size=-1><b>Companies</b></font></td></tr>\n";
    const std::string end = "</table><p><font face=arial size=-1>Copyright 2006 Yahoo! Inc.</font></p></body></html>\n";
    companies = 0;
    for (;; ++companies) {
        const std::string symbol = Symbol(companies);
        const std::string row = "<tr><td><font face=arial size=-1><a href=\"http://biz.yahoo.com/ic/810/" + symbol +
                                ".html\">Company " + std::to_string(companies) + " Inc.</a> (<a href=\"/q?s=" + symbol +
                                "\">" + symbol + "</a>)</font></td></tr>\n";
        // The closing markup is counted in before a row is added, so the finished page stays
        // strictly below kPageCapacity. Breaking here skips ++companies, which leaves it equal to
        // the rows written.
        if (page.size() + row.size() + end.size() >= CSecurityDirJob::kPageCapacity) {
            break;
        }
        page += row;
    }
    return page + end;
}

void BM_SecurityJobScan(benchmark::State& state)
{
    int companies = 0;
    const std::string page = IndustryPage(companies);

    httplib::Server server;
    server.set_tcp_nodelay(true);
    server.Get("/p/810conameu.html",
               [&](const httplib::Request&, httplib::Response& response) { response.set_content(page, "text/html"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    // The port is known once bound, but the job must not start until the other thread is
    // listening.
    while (!server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    CCoreFixture f;
    f.settings.directoryHost = "127.0.0.1:" + std::to_string(port);
    f.db.Execute(Sql::kIndustryInsert, {"Technology", "Application Software", "810conameu.html"});
    CRecordTree records;
    long steps = 0;
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CSecurityDirJob job(f.context, records);
        job.Start();
        f.jobs.code = kJobSecurityDirectory;
        // The second condition ends the wait if the code changes before state 6 is reached; the
        // timed loop below then runs no steps.
        while (job.State() != 6 && f.jobs.code == kJobSecurityDirectory) {
            if (job.WaitingForTransfer()) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            job.Step();
        }
        state.ResumeTiming();
        // The scan: one position per step until the end marker.
        while (job.State() == 6) {
            job.Step();
            ++steps;
        }
        state.PauseTiming();
        found = 0;
        for (CRecordTreeIterator it(records); it.IsValid(); it.Next()) {
            ++found;
        }
        records.RemoveAll(); // the save is not part of the scan
        state.ResumeTiming();
    }
    // found is the last iteration's count, to be compared with companies; steps adds up over all
    // iterations and is therefore divided.
    state.counters["records"] = found;
    state.counters["page_bytes"] = static_cast<double>(page.size());
    state.counters["companies"] = companies;
    state.counters["steps_per_scan"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    server.stop();
    thread.join();
}
BENCHMARK(BM_SecurityJobScan)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();

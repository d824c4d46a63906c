// The headline scan of a full quote page, one Step per character, timed without the page request; and the scanner
// alone, one Step at a time against its runs.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "core/app/JobScheduler.h"
#include "core/directory/IndustryDirJob.h"
#include "core/directory/RecordTree.h"
#include "core/directory/SectorDirJob.h"
#include "core/directory/SecurityDirJob.h"
#include "core/headlines/NewsValue.h"
#include "core/headlines/SectorThread.h"
#include "core/storage/TableOps.h"

namespace {

constexpr std::size_t kPageText = CSectorThread::kPageSize - 1; // what one read can hold

const char* const kKnownHeadline = "IBM shares close higher";

std::string Entry(int number, const std::string& headline)
{
    return "<li><a href=\"http://news.example/" + std::to_string(number) + ".html\">" + headline +
           "</a> <font size=-1><b>Reuters</b> (Mon 9:05am)</font></li>\n";
}

std::string Trailer()
{
    return "</ul>\n<p>Older headlines are kept in the archive.</p>\n</body></html>\n";
}

std::string PadTo(std::string text, std::size_t size)
{
    while (text.size() < size) {
        text += ' ';
    }
    text.resize(size);
    return text;
}

// Page markup above the display switch, then one headline that is already stored.
std::string MarkupPage()
{
    const std::string tail = "<table><tr><td>Change Display [<a href=\"/q?s=ibm\">Summary</a> | Headlines]</td></tr>"
                             "</table>\n<ul>\n" +
                             Entry(0, kKnownHeadline) + Trailer();
    std::string page = "<html><head><title>IBM: Headlines</title></head><body>\n<table width=\"100%\">\n";
    for (int row = 0; page.size() + tail.size() + 200 < kPageText; ++row) {
        page += "<tr><td class=\"yfnc_tabledata1\"><a href=\"/q?s=ibm&amp;d=v" + std::to_string(row) +
                "\">Quote view " + std::to_string(row) + "</a></td><td align=right>(" + std::to_string(row % 97) +
                ".25%)</td></tr>\n";
    }
    page += "</table>\n";
    return PadTo(page, kPageText - tail.size()) + tail;
}

// A page full of headlines; the first that is already stored ends it.
std::string HeadlinesPage(int& count)
{
    std::string page = "<html><head><title>IBM: Headlines</title></head><body>\n"
                       "<table><tr><td>Change Display [<a href=\"/q?s=ibm\">Summary</a> | Headlines]</td></tr>"
                       "</table>\n<ul>\n";
    const std::string tail = Entry(0, kKnownHeadline) + Trailer();
    count = 0;
    for (;;) {
        std::string entry = Entry(count + 1, "IBM headline number " + std::to_string(count + 1) +
                                                 " on the quarter's results and outlook");
        if (page.size() + entry.size() + tail.size() + 16 > kPageText) {
            break;
        }
        page += entry;
        ++count;
    }
    return PadTo(page, kPageText - tail.size()) + tail;
}

class CQuoteHost
{
public:
    explicit CQuoteHost(std::string page) : m_page(std::move(page))
    {
        m_server.set_tcp_nodelay(true);
        m_server.Get("/q", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(m_page, "text/html");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~CQuoteHost()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    std::string m_page;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Brings every job to the start of a freshly read page; the requests run side by side and are not measured.
void StepToPageStart(std::vector<std::unique_ptr<CSectorThread>>& jobs)
{
    for (bool all = false; !all;) {
        all = true;
        for (auto& job : jobs) {
            if (job->State() != 7) {
                all = false;
                if (!job->WaitingForTransfer()) {
                    job->Step();
                }
            }
        }
        if (!all) {
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    }
}

enum class EDriven
{
    Steps,      // the job's Step alone
    IdlePasses, // a whole idle pass (the alert check and the choice of the job) around every step
    IdleRuns,   // idle passes as the program runs them: one pass runs on through a page's scan
};

constexpr int kStepsPerRun = 4096;

// jobsPerRound pages are read first, then scanned one after another.
void ScanBench(benchmark::State& state, const std::string& page, bool emptyNewsEachPage, int jobsPerRound,
               EDriven driven = EDriven::Steps)
{
    CCoreFixture core;
    CQuoteHost host(page);
    core.settings.quoteHost = host.Host();
    AddSecurityRow(core.db, "Technology", "Computers", "International Business Machines", "IBM");
    AddPhrase(core.db, "Technology", "dividend");
    core.db.Execute(Sql::kNewsInsert, {"IBM", NewsValue(kKnownHeadline), "http://news.example/0.html"});
    CHeadlineCounters counters;
    std::vector<std::unique_ptr<CSectorThread>> jobs;
    for (int i = 0; i < jobsPerRound; ++i) {
        jobs.push_back(std::make_unique<CSectorThread>(core.context, counters));
    }

    std::int64_t steps = 0;
    for (auto _ : state) {
        StepToPageStart(jobs);
        double seconds = 0;
        for (auto& job : jobs) {
            CRecordTree records;
            CSectorDirJob sectors(core.context, records);
            CIndustryDirJob industries(core.context, records);
            CSecurityDirJob securities(core.context, records);
            CJobScheduler scheduler({sectors, industries, securities, *job}, core.lists, core.sound, core.clock);
            scheduler.HandleThreadMessage(kMsgRun);
            long count = 2;
            const auto start = std::chrono::steady_clock::now();
            do {
                if (driven == EDriven::IdleRuns) {
                    steps += scheduler.OnIdleRun(count++, kStepsPerRun);
                    continue;
                }
                if (driven == EDriven::IdlePasses) {
                    scheduler.OnIdle(count++);
                } else {
                    job->Step();
                }
                ++steps;
            } while (job->State() != 5);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (emptyNewsEachPage) {
                core.db.Execute({"DELETE FROM NEWS WHERE news <> ?", EConnection::Primary},
                                {NewsValue(kKnownHeadline)});
            }
        }
        state.SetIterationTime(seconds);
        core.lists.main.rows.clear();
    }
    const auto pages = static_cast<std::int64_t>(state.iterations()) * jobsPerRound;
    state.SetBytesProcessed(pages * static_cast<std::int64_t>(kPageText));
    state.counters["steps/page"] = static_cast<double>(steps) / static_cast<double>(pages);
}

// The display switch near the end: the page is crossed looking for it, then one stored headline ends it.
void BM_ScanMarkupPage(benchmark::State& state)
{
    ScanBench(state, MarkupPage(), false, 8);
}

void BM_ScanMarkupPageThroughIdlePasses(benchmark::State& state)
{
    ScanBench(state, MarkupPage(), false, 8, EDriven::IdlePasses);
}

void BM_ScanMarkupPageThroughIdleRuns(benchmark::State& state)
{
    ScanBench(state, MarkupPage(), false, 8, EDriven::IdleRuns);
}

// The scanner alone to the page's first headline, by as many Step calls or by runs of steps.
void ScannerBench(benchmark::State& state, bool inRuns)
{
    const std::string page = MarkupPage();
    CQuotePageScanner scanner;
    for (auto _ : state) {
        scanner.Start(page.c_str(), static_cast<int>(page.size()));
        EQuoteStep step = EQuoteStep::Scanning;
        while (step == EQuoteStep::Scanning) {
            step = inRuns ? scanner.Scan(kStepsPerRun) : scanner.Step();
        }
        benchmark::DoNotOptimize(step);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kPageText));
}

void BM_ScannerSteps(benchmark::State& state)
{
    ScannerBench(state, false);
}

void BM_ScannerRuns(benchmark::State& state)
{
    ScannerBench(state, true);
}

// Every headline of the page is new: taken, stored, shown and matched against the phrases (NEWS emptied
// between pages so that the next one is new again).
void BM_ScanPageOfNewHeadlines(benchmark::State& state)
{
    int count = 0;
    const std::string page = HeadlinesPage(count);
    ScanBench(state, page, true, 1);
    state.counters["headlines/page"] = count;
}

} // namespace

BENCHMARK(BM_ScanMarkupPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanMarkupPageThroughIdlePasses)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanMarkupPageThroughIdleRuns)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScannerSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScannerRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanPageOfNewHeadlines)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

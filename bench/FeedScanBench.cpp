// The RSS scanner against a bare libxml2 parse (xmlReadMemory and xmlFreeDoc) of the same bytes, timed in
// alternation in the same run: the goal is a throughput ratio (scan / bare parse) of at least 0.5. And the
// politeness gate over a simulated minute (fake clock) of the greediest caller asking one non-loopback host
// for many feeds: never more requests in any second than the host interval allows.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/headlines/FeedScanner.h"
#include "core/log/LogFile.h"
#include "core/web/PolitenessGate.h"

namespace {

// A finance-style RSS feed: escaped HTML and entities in the titles, CDATA descriptions, guids, dates.
std::string MakeFeed(int items)
{
    std::string feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
                       "xmlns:media=\"http://search.yahoo.com/mrss/\">\n<channel>\n<title>Example Finance: IBM "
                       "News</title>\n<link>https://finance.example.com/quote/IBM</link>\n<description>Latest "
                       "Financial News for IBM</description>\n<language>en-US</language>\n";
    for (int i = 0; i < items; ++i) {
        const std::string n = std::to_string(i);
        feed += "<item>\n<title>IBM &amp; Red Hat: &lt;b&gt;shares&lt;/b&gt; rise " + n +
                " points on cloud \xe2\x80\x9cmomentum\xe2\x80\x9d &#8212; analysts</title>\n"
                "<link>https://finance.example.com/news/ibm-red-hat-shares-rise-" +
                n + ".html?.tsrc=rss</link>\n<guid isPermaLink=\"false\">a1f3c0e2-9d7b-3c55-8f0e-" + n +
                "</guid>\n<pubDate>Thu, 12 Dec 2024 14:" + std::to_string(10 + i % 50) +
                ":00 +0000</pubDate>\n<description><![CDATA[<p>International Business Machines said on "
                "Thursday that its quarterly results beat expectations, sending shares higher in early "
                "trading.</p>]]></description>\n<media:content url=\"https://img.example.com/" +
                n +
                ".jpg\" width=\"130\" height=\"86\"/>\n<source url=\"https://www.reuters.com\">Reuters</source>\n"
                "</item>\n";
    }
    return feed + "</channel>\n</rss>\n";
}

void BM_RssScanAgainstBareLibxml2Parse(benchmark::State& state)
{
    const std::string feed = MakeFeed(static_cast<int>(state.range(0)));
    const std::int64_t now = 1734033600;
    double bareSeconds = 0;
    double scanSeconds = 0;
    std::size_t items = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        xmlDocPtr doc = xmlReadMemory(feed.data(), static_cast<int>(feed.size()), "https://finance.example.com/rss",
                                      nullptr, XML_PARSE_NONET);
        xmlFreeDoc(doc);
        const auto t1 = std::chrono::steady_clock::now();
        const CScanResult result = ScanRss(feed, "https://finance.example.com/rss", now);
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(result.items.data());
        items = result.items.size();
        bareSeconds += std::chrono::duration<double>(t1 - t0).count();
        scanSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    const double mb = static_cast<double>(feed.size()) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["feed_KB"] = static_cast<double>(feed.size()) / 1024.0;
    state.counters["items"] = static_cast<double>(items);
    state.counters["bare_MBps"] = mb / bareSeconds;
    state.counters["scan_MBps"] = mb / scanSeconds;
    state.counters["ratio"] = bareSeconds / scanSeconds; // scan throughput over bare parse throughput
    state.counters["goal_met"] = bareSeconds / scanSeconds >= 0.5 ? 1 : 0;
}

// The greediest caller: a hundred feeds of one host (more than a minute of the host interval), each request leaving the
// moment the gate allows, every answer a success, except a 503 with Retry-After: 10 at the half minute. Simulated for
// 60 s.
void BM_GateOneHostSimulatedMinute(benchmark::State& state)
{
    CTempDir dir;
    CLogFile log(dir.File("Log.txt"));
    std::vector<std::string> urls;
    for (int i = 0; i < 100; ++i) {
        urls.push_back("https://feeds.example.com/rss/2.0/headline?s=S" + std::to_string(i));
    }
    std::int64_t requests = 0;
    std::int64_t maxInOneSecond = 0;
    std::int64_t calls = 0;
    for (auto _ : state) {
        std::int64_t now = 0;
        CPolitenessGate gate(
            log, [&now] { return now; }, [] { return 0.5; });
        std::deque<std::int64_t> window;
        bool paused = false;
        while (true) {
            std::int64_t best = INT64_MAX;
            std::size_t next = 0;
            for (std::size_t i = 0; i < urls.size(); ++i) {
                const std::int64_t earliest = gate.EarliestFor(urls[i]);
                ++calls;
                if (earliest < best) {
                    best = earliest;
                    next = i;
                }
            }
            now = std::max(now, best);
            if (now >= 60000) {
                break;
            }
            gate.NoteSent(urls[next]);
            const bool fail = !paused && now >= 30000;
            paused = paused || fail;
            gate.NoteAnswer(urls[next], fail ? 503 : 200, fail ? "10" : "");
            ++requests;
            window.push_back(now);
            while (window.front() <= now - 1000) {
                window.pop_front();
            }
            maxInOneSecond = std::max<std::int64_t>(maxInOneSecond, static_cast<std::int64_t>(window.size()));
        }
    }
    const double runs = static_cast<double>(state.iterations());
    const double interval = static_cast<double>(CGateRules{}.hostIntervalMs);
    state.counters["requests_per_s"] = static_cast<double>(requests) / runs / 60.0;
    state.counters["limit_per_s"] = 1000.0 / interval;
    state.counters["max_in_any_1s"] = static_cast<double>(maxInOneSecond);
    state.counters["within_limit"] = maxInOneSecond <= 1 ? 1 : 0;
    state.counters["gate_calls_per_s"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_RssScanAgainstBareLibxml2Parse)->Arg(40)->Arg(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GateOneHostSimulatedMinute)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

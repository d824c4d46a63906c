// The politeness gate on a fake clock: intervals, Retry-After, back-off, loopback, and its log lines.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/log/LogFile.h"
#include "core/util/DateText.h"
#include "core/web/PolitenessGate.h"

namespace {

// Drives the gate from plain fields instead of real clocks: tests change nowMs or jitter and the
// gate sees the new value on its next call. The lambdas capture this, so a copied fixture would
// hold a gate still reading the original's fields. Declaration order matters too, since the log
// needs dir and the gate needs the log.
struct CGateFixture
{
    CTempDir dir;
    CLogFile log{dir.File("Log.txt")};
    std::int64_t nowMs = 5000000;
    std::int64_t wallUtc = SecondsFromCivil(2026, 12, 18, 14, 0, 0);
    double jitter = 0.5;
    // The wall clock is derived from nowMs, so both clocks move together: at nowMs 5310000 it
    // reads wallUtc + 310. The 5000000 subtracted here must equal the starting value of nowMs, or
    // the wall clock would not begin at 14:00:00 UTC.
    CPolitenessGate gate{log, [this] { return nowMs; }, [this] { return jitter; }, CGateRules{},
                         [this] { return wallUtc + (nowMs - 5000000) / 1000; }};

    void Advance(std::int64_t ms) { nowMs += ms; }
    std::vector<std::string> LogLines()
    {
        // Flushing first makes sure that lines still buffered in the log are in the file before it
        // is read.
        log.Flush();
        std::vector<std::string> lines;
        std::string line;
        // Dropping '\r' gives the same lines for either line ending. Text after the last '\n' is
        // not returned.
        for (const char c : ReadFile(dir.File("Log.txt"))) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else if (c != '\r') {
                line += c;
            }
        }
        return lines;
    }
};

const std::string kFeed = "https://www.sec.gov/cgi-bin/browse-edgar?action=getcompany&CIK=IBM&output=atom";

} // namespace

TEST(PolitenessGate, NeverTwoRequestsToOneHostCloserThanTheInterval)
{
    CGateFixture f;
    // Eight feeds of one host, the greediest caller there is: each request leaves the moment the gate allows.
    std::vector<std::string> urls;
    for (int i = 0; i < 8; ++i) {
        urls.push_back("https://feeds.example.com/rss?s=S" + std::to_string(i));
    }
    urls.push_back("https://FEEDS.example.com:443/other"); // the same host written another way
    const std::int64_t ownMinimum = 90000;                 // the last feed's source asks for 90 s between two
    std::vector<std::int64_t> hostTimes;
    std::map<std::string, std::vector<std::int64_t>> urlTimes;
    for (int request = 0; request < 500; ++request) {
        std::size_t next = 0;
        std::int64_t best = INT64_MAX;
        for (std::size_t i = 0; i < urls.size(); ++i) {
            // Only the last address passes a minimum of its own; 0 leaves the others to the gate's
            // rules.
            const std::int64_t earliest = f.gate.EarliestFor(urls[i], i + 1 == urls.size() ? ownMinimum : 0);
            // Strictly less, so a tie goes to the lowest index. The nine addresses first go out
            // about a second apart, then the caller waits until the first is 60 s old.
            if (earliest < best) {
                best = earliest;
                next = i;
            }
        }
        // The max keeps the clock from running backwards when the best moment has already passed.
        // The remainder adds 0, 1 or 2 ms of lateness.
        f.nowMs = std::max(f.nowMs, best) + request % 3; // the caller is sometimes a little late
        ASSERT_LE(f.gate.EarliestFor(urls[next], next + 1 == urls.size() ? ownMinimum : 0), f.nowMs);
        f.gate.NoteSent(urls[next]);
        f.gate.NoteAnswer(urls[next], 200, "");
        hostTimes.push_back(f.nowMs);
        urlTimes[urls[next]].push_back(f.nowMs);
    }
    for (std::size_t i = 1; i < hostTimes.size(); ++i) {
        // hostTimes mixes all the addresses, so this also proves that the upper-case spelling with
        // :443 shares one interval with the rest.
        ASSERT_GE(hostTimes[i] - hostTimes[i - 1], 1000) << "request " << i;
    }
    for (const auto& [url, times] : urlTimes) {
        for (std::size_t i = 1; i < times.size(); ++i) {
            ASSERT_GE(times[i] - times[i - 1], url == urls.back() ? ownMinimum : 60000) << url;
        }
    }
    // Waiting out an ordinary interval is not a change of state, so it leaves no trace in the log.
    EXPECT_TRUE(f.LogLines().empty());
}

TEST(PolitenessGate, LoopbackHostsAreNotDelayed)
{
    CGateFixture f;
    for (const char* url : {"http://127.0.0.1:8642/rss/IBM", "http://localhost/x", "http://[::1]:9/x",
                            "127.1.2.3:8642/q?s=IBM", "https://a.localhost/x"}) {
        for (int i = 0; i < 5; ++i) {
            // The clock stands still through all five rounds, so even an immediate repeat of the
            // same address must be allowed.
            EXPECT_EQ(f.gate.EarliestFor(url), f.nowMs) << url;
            f.gate.NoteSent(url);
            f.gate.NoteAnswer(url, 200, "");
        }
    }
    // The first address just outside 127.x.x.x gets the normal rules: 1 s between requests to the
    // host, 60 s for the same address.
    f.gate.NoteSent("http://128.0.0.1/x");
    EXPECT_EQ(f.gate.EarliestFor("http://128.0.0.1/y"), f.nowMs + 1000);
    EXPECT_EQ(f.gate.EarliestFor("http://128.0.0.1/x"), f.nowMs + 60000);

    // The loopback rules can be set like the others.
    CGateRules rules;
    rules.loopbackHostIntervalMs = 250;
    rules.loopbackSameUrlIntervalMs = 2000;
    f.gate.SetRules(rules);
    f.gate.NoteSent("http://127.0.0.1:8642/rss/IBM");
    EXPECT_EQ(f.gate.EarliestFor("http://127.0.0.1:8642/rss/MSFT"), f.nowMs + 250);
    // Both intervals apply to a repeated address and the longer one wins: 2000 ms over 250 ms.
    EXPECT_EQ(f.gate.EarliestFor("http://127.0.0.1:8642/rss/IBM"), f.nowMs + 2000);
}

TEST(PolitenessGate, KeepsNothingApartOnlyWhereNoIntervalAppliesToTheHostNorTheAddress)
{
    CGateFixture f;
    const std::string loopback = "http://127.0.0.1:8642/q?s=ibm";
    EXPECT_TRUE(f.gate.KeepsNothingApart(loopback));
    EXPECT_FALSE(f.gate.KeepsNothingApart(loopback, 1000)); // the source's own interval
    EXPECT_FALSE(f.gate.KeepsNothingApart("https://www.sec.gov/x"));
    CGateRules rules;
    rules.loopbackSameUrlIntervalMs = 2000;
    f.gate.SetRules(rules);
    EXPECT_FALSE(f.gate.KeepsNothingApart(loopback));
    // Back to the defaults first, so that the host interval alone decides the next answer.
    rules = CGateRules{};
    rules.loopbackHostIntervalMs = 250;
    f.gate.SetRules(rules);
    EXPECT_FALSE(f.gate.KeepsNothingApart(loopback));
}

TEST(PolitenessGate, RetryAfterPausesTheHost)
{
    const struct
    {
        int status;
        std::string retryAfter;
        std::int64_t pauseMs;
    } cases[] = {
        {429, "120", 120000},
        {503, " 7 ", 7000},
        {429, "0", 0},
        {503, HttpDate(SecondsFromCivil(2026, 12, 18, 14, 5, 10)), 310000}, // the wall clock says 14:00:00 UTC
        {429, "Friday, 18-Dec-26 14:00:30 GMT", 30000},
        {429, HttpDate(SecondsFromCivil(2026, 12, 18, 13, 0, 0)), 0}, // a date gone by
        {503, "99999999", CPolitenessGate::kMaxPauseMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.retryAfter);
        // A fresh fixture for each case, so no pause or log line carries over from the one before.
        CGateFixture f;
        f.gate.NoteAnswer(kFeed, c.status, c.retryAfter);
        // Nothing was noted as sent, so the pause alone sets this time. For the 14:05:10 date it
        // is 310 s after 14:00:00.
        EXPECT_EQ(f.gate.EarliestFor(kFeed), f.nowMs + c.pauseMs);
        EXPECT_EQ(f.gate.EarliestFor("https://www.sec.gov/other"), f.nowMs + c.pauseMs);
        EXPECT_EQ(f.gate.EarliestFor("https://efts.sec.gov/other"), f.nowMs); // another host
        // Holds for the zero-length pauses as well: "0" or a past date still changes the state and
        // writes its one line.
        EXPECT_EQ(f.gate.StateOf(kFeed), CPolitenessGate::EHostState::Paused);
        const auto lines = f.LogLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("Host www.sec.gov paused for ", 0), 0u) << lines[0];
    }
}

TEST(PolitenessGate, WaitTextSaysTheHostAndTheLocalTimeOfDay)
{
    CGateFixture f;
    EXPECT_EQ(f.gate.WaitText(kFeed), "");
    f.gate.NoteAnswer(kFeed, 429, "310");
    std::tm local{};
    const std::time_t until = static_cast<std::time_t>(f.wallUtc + 310);
    // The expected text goes through the same local time zone as the machine running the test, so
    // it passes in any zone.
    localtime_r(&until, &local);
    char expected[16];
    std::strftime(expected, sizeof expected, "%H:%M:%S", &local);
    EXPECT_EQ(f.gate.WaitText(kFeed), std::string("Waiting for www.sec.gov until ") + expected);
    // Lands exactly on the end of the pause, which no longer counts as waiting.
    f.Advance(310000);
    EXPECT_EQ(f.gate.WaitText(kFeed), "");
}

TEST(PolitenessGate, FailuresBackOffDoublingWithJitterUpToTheCapAndSuccessResets)
{
    CGateFixture f;
    // Status 0 stands for no answer at all. A 429 or 503 whose Retry-After is empty or unreadable,
    // such as "soon", backs off like any other failure.
    const struct
    {
        int status;
        std::string retryAfter;
    } failures[] = {{0, ""}, {500, ""}, {503, ""}, {502, ""}, {429, ""}, {503, "soon"},
                    {0, ""}, {0, ""},   {504, ""}, {0, ""},   {0, ""}};
    std::int64_t base = CPolitenessGate::kFirstBackOffMs;
    int n = 0;
    for (const auto& failure : failures) {
        f.jitter = (n % 4) / 4.0;
        f.gate.NoteAnswer(kFeed, failure.status, failure.retryAfter);
        // Jitter only lengthens the wait, by up to a quarter, and the cap comes last. The third
        // failure has jitter 0.5, so it waits 4 × 1.125 = 4.5 times the first back-off, unless the
        // cap is lower.
        const auto expected =
            std::min(CPolitenessGate::kMaxBackOffMs, static_cast<std::int64_t>(base * (1.0 + 0.25 * f.jitter)));
        EXPECT_EQ(f.gate.EarliestFor(kFeed) - f.nowMs, expected) << "failure " << n + 1;
        EXPECT_GE(expected, base < CPolitenessGate::kMaxBackOffMs ? base : CPolitenessGate::kMaxBackOffMs);
        EXPECT_LE(expected, CPolitenessGate::kMaxBackOffMs);
        // Moves to the end of the wait, so the next one is measured from there. Time running out
        // does not reset the doubling; only an answer does.
        f.Advance(expected);
        base *= 2;
        ++n;
    }
    EXPECT_EQ(f.gate.EarliestFor(kFeed) - f.nowMs, 0);
    f.gate.NoteAnswer(kFeed, 304, "");
    EXPECT_EQ(f.gate.StateOf(kFeed), CPolitenessGate::EHostState::Open);
    // Without jitter the wait equals the first back-off exactly.
    f.jitter = 0;
    f.gate.NoteAnswer(kFeed, 0, "");
    EXPECT_EQ(f.gate.EarliestFor(kFeed) - f.nowMs, CPolitenessGate::kFirstBackOffMs); // from the start again

    // A success answers the back-off even before its time is up; a 404 is an answer, not a failure.
    f.gate.NoteAnswer(kFeed, 404, "");
    EXPECT_EQ(f.gate.EarliestFor(kFeed), f.nowMs);
}

TEST(PolitenessGate, OneLogLinePerStateChange)
{
    CGateFixture f;
    // Four failures in a row give one line, written at the first of them, hence "1 in a row"
    // below.
    for (int i = 0; i < 4; ++i) {
        f.gate.NoteSent(kFeed);
        f.gate.NoteAnswer(kFeed, 0, "");
    }
    f.gate.NoteAnswer(kFeed, 200, "");
    f.gate.NoteAnswer(kFeed, 200, "");
    f.gate.NoteAnswer(kFeed, 429, "60");
    f.gate.NoteAnswer(kFeed, 429, "60");
    // The clock has not moved, so the 60 s pause outlasts the new back-off. The state changes and
    // is logged, but the later end is kept.
    f.gate.NoteAnswer(kFeed, 500, "");
    f.gate.NoteAnswer(kFeed, 500, "");
    f.gate.NoteAnswer(kFeed, 200, "");
    const auto lines = f.LogLines();
    // Backing off, back, paused, backing off, back. ASSERT stops the test here, before a missing
    // line could be indexed.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("Host www.sec.gov backing off for 6 s, until ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(": no answer, 1 in a row"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Host www.sec.gov is back: answered 200");
    EXPECT_EQ(lines[2].rfind("Host www.sec.gov paused for 60 s, until ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("answered 429 with Retry-After 60"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].rfind("Host www.sec.gov backing off for 60 s", 0), 0u) << lines[3]; // the pause still holds
    EXPECT_EQ(lines[4], "Host www.sec.gov is back: answered 200");
}

TEST(PolitenessGate, HostOf)
{
    // The host comes out in lower case without scheme, user part, port, brackets or final dot. The
    // colons inside brackets belong to the address, not to a port.
    const struct
    {
        const char* url;
        const char* host;
    } cases[] = {
        {"https://www.sec.gov/cgi-bin/browse-edgar?x=1", "www.sec.gov"},
        {"http://User:pw@Feeds.Example.COM:8080/rss", "feeds.example.com"},
        {"http://[::1]:8642/rss/IBM", "::1"},
        {"127.0.0.1:8642/q?s=IBM&d=t", "127.0.0.1"},
        {"https://example.com.", "example.com"},
        {"https://example.com?q", "example.com"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPolitenessGate::HostOf(c.url), c.host) << c.url;
    }
    for (const char* loopback : {"127.0.0.1", "127.255.0.9", "localhost", "::1", "::ffff:127.0.0.1"}) {
        EXPECT_TRUE(CPolitenessGate::IsLoopbackHost(loopback)) << loopback;
    }
    // Near misses: too few or too many parts, a part above 255, and localhost as a prefix rather
    // than the last label.
    for (const char* other : {"128.0.0.1", "127.0.0", "127.0.0.1.5", "127.0.0.256", "localhost.example.com",
                              "www.sec.gov", "", "10.0.0.1"}) {
        EXPECT_FALSE(CPolitenessGate::IsLoopbackHost(other)) << other;
    }
}

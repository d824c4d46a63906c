/*
 * Runs real page sessions against small HTTP and HTTPS servers and checks three sides of each
 * fetch: what the session returns, what the server was asked and what reached the log. A session
 * is used in two forms: Connect, Fetch and Read for pages of one host, or BeginFetch and perhaps
 * QueueFetch with a request of its own, whose result EndFetch collects for LastResult and Body.
 * Transfers run beside the calling thread, so tests hold a server's answer back with a CGate to
 * fix the order of events. The last test checks how settings become the services a session is
 * built with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "FakePorts.h"
#include "PageServer.h"
#include "TestSupport.h"
#include "core/app/NoConnection.h"
#include "core/app/Settings.h"
#include "core/log/LogFile.h"
#include "core/web/PageSession.h"

namespace {

// A flag one thread waits on until another raises it.
class CGate
{
public:
    // The gate stays open until Reset, so a Wait that comes after Open returns at once.
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        // Several handlers can be waiting on one gate, as when a test leaves two slow requests
        // behind.
        m_cv.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is checked under the lock, which covers both a flag raised before the wait
        // began and a wake-up without cause.
        m_cv.wait(lock, [this] { return m_open; });
    }
    // Call this once the waiters have left. A thread that was woken but has not yet looked at the
    // flag would find it lowered again and go on waiting.
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Members are built in the order written: the log needs the folder, and the services need the log,
// waker and clock. They are destroyed in reverse, so the server goes first, while all that its
// handlers use still exists.
struct PageSessionTest : ::testing::Test
{
    CTempDir dir;
    std::unique_ptr<CLogFile> log = std::make_unique<CLogFile>(dir.File("Log.txt"));
    CFakePrompter prompter;
    CFakeJobControl jobs;
    CFakeWaker waker;
    CFakeClock clock;
    CPageSessionServices services{*log, waker, clock};
    // Outlives the server, whose threads may still be leaving Wait when a test ends.
    CGate gate;
    CPageServer server;

    std::string Origin() const { return "http://" + server.Host(); }
    // Flushes first, so that the file holds what has been logged up to this call.
    std::string LogText()
    {
        log->Flush();
        return ReadFile(dir.File("Log.txt"));
    }
    // Makes a single Read, so at most capacity - 1 characters come back. The buffer has to start
    // zeroed because Read adds to text already in it; zeroed, it also gives an empty string when
    // nothing was read.
    std::string ReadAll(CPageSession& session, int capacity)
    {
        std::vector<char> buffer(capacity, '\0');
        session.Read(buffer.data(), capacity);
        return buffer.data();
    }
};

TEST(FormatTimeoutEntry, WritesLocalDateAndTimeWithoutLeadingZeros)
{
    std::tm local{};
    // The year counts from 1900 and the month from 0, so 2 is March.
    local.tm_year = 2006 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 14;
    local.tm_hour = 9;
    local.tm_min = 5;
    // Lets mktime work out daylight saving itself. The entry is written in local time, so the same
    // date and time come back in any time zone.
    local.tm_isdst = -1;
    EXPECT_EQ(FormatTimeoutEntry(std::mktime(&local), "http://x/y"), "Timeout 3/14/2006 9:5  http://x/y\n");
}

TEST_F(PageSessionTest, KeepsOneConnectionAndAsksOnlyTheConnectedHost)
{
    std::mutex seenMutex;
    std::vector<std::string> seen;
    server.HandleOthers([&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(seenMutex);
        // The client's port is noted because it identifies the connection: the same port on two
        // requests means that the connection was kept.
        seen.push_back(req.path + "|" + req.get_header_value("Accept") + "|" + req.get_header_value("User-Agent") +
                       "|" + std::to_string(req.remote_port));
        if (req.path == "/moved") {
            res.status = 302;
            res.set_header("Location", "/elsewhere");
            res.set_content("moved body", "text/html");
        } else {
            res.set_content("page " + req.path, "text/html");
        }
    });

    CPageSession session("Agent Text", services);
    EXPECT_TRUE(session.Connect(Origin()));
    // The host of a fetched address is not used: every page comes from the connected host.
    ASSERT_TRUE(session.Fetch("http://elsewhere.invalid/moved"));
    // This form does not follow the redirection; the 302 counts as a page and its own body can be
    // read.
    EXPECT_NE(session.Headers().find("HTTP/1.1 302 Found\r\n"), std::string::npos);
    EXPECT_EQ(ReadAll(session, 100), "moved body");
    // The doubled slash has to reach the server as it is written.
    ASSERT_TRUE(session.Fetch(Origin() + "//news_version.htm"));
    EXPECT_EQ(ReadAll(session, 100), "page //news_version.htm");

    std::lock_guard<std::mutex> lock(seenMutex);
    ASSERT_EQ(seen.size(), 2u);
    // Starts at the last bar and keeps it, so the text can be joined to both expected entries.
    // Both requests matching it proves that they came over one connection.
    std::string port = seen[0].substr(seen[0].rfind('|'));
    EXPECT_EQ(seen[0], "/moved|text/*|Agent Text" + port);
    EXPECT_EQ(seen[1], "//news_version.htm|text/*|Agent Text" + port);
    EXPECT_EQ(LogText(), "");
}

TEST_F(PageSessionTest, NotFoundIsFalseAndNotLoggedAServerErrorIsAFailedFetch)
{
    server.Handle("/gone", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no such page", "text/html");
    });
    server.Handle("/broken", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("<html>Acme shares rise</html>", "text/html");
    });

    CPageSession session("", services);
    session.Connect(Origin());
    EXPECT_FALSE(session.Fetch(Origin() + "/gone"));
    EXPECT_EQ(session.LastResult().outcome, EFetchOutcome::NotFound);
    EXPECT_EQ(LogText(), "");
    // An error answer is not a page: nothing of it can be read, and it is logged as a failed request.
    EXPECT_FALSE(session.Fetch(Origin() + "/broken"));
    EXPECT_EQ(session.LastResult().outcome, EFetchOutcome::HttpError);
    EXPECT_EQ(session.LastResult().httpStatus, 500);
    EXPECT_EQ(ReadAll(session, 100), "");
    // Searching backwards from position 0 can match only at the very start, so this says that the
    // log begins with the entry.
    EXPECT_EQ(LogText().rfind("Timeout ", 0), 0u);
    EXPECT_NE(LogText().find(Origin() + "/broken"), std::string::npos);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(PageSessionTest, UnresolvableHostIsLoggedAndReportedTheCallerTellsAndStopsTheJob)
{
    jobs.code = 4;
    // A fixed clock lets the test work out the exact log entry below.
    clock.now = 1142327100;
    const std::string url = "http://tallyvane-test.invalid/q?s=abc&d=t";
    CPageSession session("", services);
    // The result is not checked here: the host has no address, and the fetch that follows is where
    // the failure must be reported.
    session.Connect("http://tallyvane-test.invalid");
    EXPECT_FALSE(session.Fetch(url));

    std::string entry = FormatTimeoutEntry(clock.now, url);
    // FormatTimeoutEntry ends its line with a bare newline while the file holds a carriage return
    // before it, so one is put in ahead of the last character.
    entry.insert(entry.size() - 1, "\r");
    EXPECT_EQ(LogText(), entry);
    EXPECT_EQ(session.LastResult().outcome, EFetchOutcome::ResolveFailed);
    // The session itself tells nobody; the job decides.
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(jobs.code, 4);

    // The one call that acts on the failure: it shows the message, sets the job's code from 4 to 0
    // and returns true.
    EXPECT_TRUE(StopJobWhenOffline(session.LastResult(), prompter, jobs));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].first, "Cannot connect to the internet.\nTry again later");
    EXPECT_EQ(prompter.messages[0].second, EPromptIcon::Stop);
    EXPECT_EQ(jobs.code, 0);

    // Any other failure leaves both alone.
    jobs.code = 4;
    CFetchResult refused;
    refused.outcome = EFetchOutcome::ConnectFailed;
    EXPECT_FALSE(StopJobWhenOffline(refused, prompter, jobs));
    EXPECT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(jobs.code, 4);
}

TEST_F(PageSessionTest, ReadDropsCarriageReturnsAndCutsToTheBuffer)
{
    const std::string longBody(70000, 'x');
    server.Serve("/long", longBody);
    server.Serve("/lines", "one\r\ntwo\r\n\r\nthree");
    CPageSession session("", services);
    session.Connect(Origin());

    ASSERT_TRUE(session.Fetch(Origin() + "/long"));
    std::vector<char> page(50000, '\0');
    // One place of the buffer goes to the closing NUL, so 50000 give 49999 characters.
    EXPECT_EQ(session.Read(page.data(), 50000), 49999);
    EXPECT_EQ(std::string(page.data()), longBody.substr(0, 49999));

    ASSERT_TRUE(session.Fetch(Origin() + "/lines"));
    // Read adds after the text already there. Without carriage returns the body has 14 characters;
    // of the 16 places two hold ab and one the closing NUL, so 13 fit and the last e is cut. The
    // result counts what was added, not the whole text.
    char small[16] = "ab";
    EXPECT_EQ(session.Read(small, sizeof small), 13);
    EXPECT_EQ(std::string(small), "abone\ntwo\n\nthre");

    // NULs go too, and a read goes on where the last one stopped.
    server.Serve("/nul", std::string("\r\0a\0\0b\r\ncd\r", 11));
    ASSERT_TRUE(session.Fetch(Origin() + "/nul"));
    char three[3] = {};
    EXPECT_EQ(session.Read(three, sizeof three), 2);
    EXPECT_EQ(std::string(three), "ab");
    char rest[8] = {};
    EXPECT_EQ(session.Read(rest, sizeof rest), 3);
    EXPECT_EQ(std::string(rest), "\ncd");
}

TEST_F(PageSessionTest, BodyThatStallsIsAFailedFetch)
{
    CGate& release = gate;
    server.Handle("/stall", [&](const httplib::Request&, httplib::Response& res) {
        // Promises 10000 bytes, sends 20 and then blocks, so the client has to be the one that
        // gives up.
        res.set_content_provider(10000, "text/html", [&](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0) {
                sink.write("<html>the first part", 20);
                return true;
            }
            release.Wait();
            return false;
        });
    });
    // Shortened before the session is built from them, so that the stall ends within a few
    // seconds.
    services.lowSpeedTimeoutSeconds = 1;
    services.transferTimeoutSeconds = 2;
    CPageSession session("", services);
    session.Connect(Origin());

    EXPECT_FALSE(session.Fetch(Origin() + "/stall"));
    // The handler is still inside Wait, and nothing else would let it out.
    release.Open();
    char page[100] = {};
    // The 20 bytes that did arrive are not handed out as a page.
    EXPECT_EQ(session.Read(page, sizeof page), 0);
    EXPECT_EQ(LogText().rfind("Timeout ", 0), 0u);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(PageSessionTest, CallerKeepsControlWhileTheTransferRuns)
{
    CGate& answer = gate;
    server.Handle("/slow", [&](const httplib::Request&, httplib::Response& res) {
        answer.Wait();
        res.set_content("at last", "text/html");
    });
    CPageSession session("", services);
    session.Connect(Origin());

    // Returns while the transfer is still running, which leaves this thread free to open the gate
    // the server waits on.
    session.BeginFetch(Origin() + "/slow");
    // The server cannot have answered yet: it waits for this thread.
    EXPECT_TRUE(session.FetchPending());
    EXPECT_FALSE(session.FetchFinished());
    answer.Open();
    // Asks without blocking; EndFetch is called once the transfer is known to be over.
    while (!session.FetchFinished()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(session.EndFetch());
    EXPECT_FALSE(session.FetchPending());
    EXPECT_EQ(ReadAll(session, 100), "at last");
    // Wake comes right after the end is visible; allow the worker a moment to make the call.
    for (int i = 0; i < 5000 && waker.wakes == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(waker.wakes, 1);
}

TEST_F(PageSessionTest, ANewFetchOrCloseCutsOffATransferUnderWay)
{
    CGate& answer = gate;
    server.Handle("/slow", [&](const httplib::Request&, httplib::Response& res) {
        answer.Wait();
        res.set_content("late", "text/html");
    });
    server.Serve("/quick", "quick");
    CPageSession session("", services);
    session.Connect(Origin());

    session.BeginFetch(Origin() + "/slow");
    // The first fetch is replaced without an EndFetch of its own, so the one EndFetch below
    // belongs to the quick page. It succeeds although the slow answer is still held back.
    session.BeginFetch(Origin() + "/quick");
    EXPECT_TRUE(session.EndFetch());
    EXPECT_EQ(ReadAll(session, 100), "quick");

    session.BeginFetch(Origin() + "/slow");
    session.Close();
    EXPECT_FALSE(session.FetchPending());
    // Opened only now, so neither the new fetch nor Close can have relied on the slow answer
    // arriving.
    answer.Open();
    // Nobody asked for the cut-off transfers' results, so nothing was reported.
    EXPECT_EQ(LogText(), "");
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(PageSessionTest, AQueuedFetchLeavesAsTheOneBeforeItEndsUnlessThatOneFailed)
{
    CGate& answer = gate;
    server.Handle("/slow", [&](const httplib::Request&, httplib::Response& res) {
        answer.Wait();
        res.set_content("first", "text/html");
    });
    server.Serve("/next", "next");
    server.Handle("/busy", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    auto request = [&](const std::string& path) {
        CFetchRequest r;
        r.url = Origin() + path;
        return r;
    };
    // Polls until the condition holds or 30 seconds have passed, then asks once more and returns
    // that answer, so a hang becomes a failed assertion instead of a test that never ends.
    auto until = [](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    CPageSession session("", services);

    session.BeginFetch(request("/slow"));
    session.QueueFetch(request("/next"));
    // The held request has reached the server and is the only one, so the queued one is waiting
    // its turn.
    ASSERT_TRUE(until([&] { return server.Paths().size() == 1; }));
    EXPECT_FALSE(session.TransfersEnded());
    answer.Open();
    // It leaves without a turn of this thread, and the two end in order.
    ASSERT_TRUE(until([&] { return session.TransfersEnded(); }));
    EXPECT_EQ(server.Paths(), (std::vector<std::string>{"/slow", "/next"}));
    // Results are collected in the order the requests were made. The first body can be read
    // although the second transfer has ended too, and the second stays pending until its own
    // EndFetch.
    EXPECT_TRUE(session.EndFetch());
    EXPECT_EQ(ReadAll(session, 100), "first");
    EXPECT_TRUE(session.FetchPending());
    EXPECT_TRUE(session.EndFetch());
    EXPECT_EQ(ReadAll(session, 100), "next");
    EXPECT_FALSE(session.FetchPending());

    // Queued after the one before it has ended well, it leaves at once.
    session.BeginFetch(request("/next"));
    ASSERT_TRUE(until([&] { return session.FetchFinished(); }));
    // The gate is still open from before, so the slow path answers without waiting here.
    session.QueueFetch(request("/slow"));
    ASSERT_TRUE(until([&] { return session.TransfersEnded(); }));
    EXPECT_TRUE(session.EndFetch());
    EXPECT_TRUE(session.EndFetch());
    EXPECT_EQ(ReadAll(session, 100), "first");

    // One that has not left yet can be dropped; one on its way cannot.
    answer.Reset();
    session.BeginFetch(request("/slow"));
    session.QueueFetch(request("/next"));
    // The request ahead is held by the gate, so the queued one cannot have left. The second call
    // has nothing left to drop and returns false.
    EXPECT_TRUE(session.DropQueued());
    EXPECT_FALSE(session.DropQueued());
    answer.Open();
    EXPECT_TRUE(session.EndFetch());
    EXPECT_FALSE(session.FetchPending());
    session.BeginFetch(request("/next"));
    ASSERT_TRUE(until([&] { return session.FetchFinished(); }));
    session.QueueFetch(request("/next"));
    // The request ahead had already ended well, so this one left when it was queued and needs an
    // EndFetch of its own.
    EXPECT_FALSE(session.DropQueued());
    EXPECT_TRUE(session.EndFetch());
    EXPECT_TRUE(session.EndFetch());
    // Seven requests in all: two from the first round, two from the second, one from the third,
    // where the queued one was dropped, and two from the last.
    EXPECT_EQ(server.Paths(),
              (std::vector<std::string>{"/slow", "/next", "/next", "/slow", "/slow", "/next", "/next"}));

    // Behind a failure it stays, and ending the failed fetch drops it, whether queued before or after the answer.
    for (const bool afterAnswer : {false, true}) {
        SCOPED_TRACE(afterAnswer ? "queued after the answer" : "queued before the answer");
        const std::size_t asked = server.Paths().size();
        session.BeginFetch(request("/busy"));
        if (afterAnswer) {
            ASSERT_TRUE(until([&] { return session.FetchFinished(); }));
        }
        session.QueueFetch(request("/next"));
        // Counts as ended although the queued request was not sent, since nothing will send it
        // now.
        ASSERT_TRUE(until([&] { return session.TransfersEnded(); }));
        EXPECT_FALSE(session.EndFetch());
        EXPECT_EQ(session.LastResult().httpStatus, 503);
        EXPECT_FALSE(session.FetchPending());
        // One more request than before the round: only the failing one reached the server.
        EXPECT_EQ(server.Paths().size(), asked + 1);
    }
    EXPECT_NE(LogText().find("/busy"), std::string::npos);
}

// The shapes of answer a feed source meets, fetched with the per-request form.
struct CFetchCase
{
    const char* name;
    std::string path;
    bool followRedirects;
    bool acceptCompressed;
    std::string ifNoneMatch;
    std::string ifModifiedSince;
    // Also decides what EndFetch must return, by way of FetchSucceeded.
    EFetchOutcome outcome;
    int status;
    // Empty for a failed fetch even when the server did send text with its error.
    std::string body;
    std::string etag;
    std::string lastModified;
    std::string retryAfter;
    std::string effectivePath; // on the server, or a whole address
    // A logged case must also carry an error text, and one that is not logged must carry none.
    bool logged;
};

TEST_F(PageSessionTest, FeedRequestsTable)
{
    const std::string date = "Wed, 21 Oct 2015 07:28:00 GMT";
    const std::string feed = "<rss><channel><item><title>Acme</title></item></channel></rss>\r\n";
    server.Handle("/feed", [&](const httplib::Request& req, httplib::Response& res) {
        // Both validators are set before the choice, so that a 304 carries them as well as the
        // full page does.
        res.set_header("ETag", "\"v1\"");
        res.set_header("Last-Modified", date);
        if (req.get_header_value("If-None-Match") == "\"v1\"" || req.get_header_value("If-Modified-Since") == date) {
            res.status = 304;
            return;
        }
        res.set_content(feed, "application/rss+xml");
    });
    // Long enough for the server to compress it when asked.
    const std::string text(20000, 'g');
    server.Serve("/text", text);
    auto redirect = [&](const std::string& from, int status, const std::string& to) {
        // Copies what it needs, since the handler runs long after this helper and its parameters
        // are gone.
        server.Handle(from, [=](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_header("Location", to);
            res.set_content("moved", "text/html");
        });
    };
    // Three hops with different codes, the middle one naming a whole address and the others only a
    // path.
    redirect("/r1", 302, "/r2");
    redirect("/r2", 301, Origin() + "/r3");
    redirect("/r3", 307, "/final");
    server.Serve("/final", "final");
    redirect("/loop", 302, "/loop");
    redirect("/toftp", 302, "ftp://" + server.Host() + "/x");
    auto answer = [&](const std::string& path, int status, const std::string& retryAfter) {
        server.Handle(path, [=](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            if (!retryAfter.empty()) {
                res.set_header("Retry-After", retryAfter);
            }
            // Reads like a headline page on purpose, so that an error body handed on by mistake
            // would show in the body check.
            res.set_content("<html>Acme shares rise 1% to $90</html>", "text/html");
        });
    };
    answer("/busy-seconds", 429, "120");
    answer("/busy-date", 429, date);
    answer("/unavailable", 503, "30");
    answer("/broken", 500, "");
    answer("/gone", 404, "");

    const CFetchCase cases[] = {
        {"a page with its validators", "/feed", false, false, "", "", EFetchOutcome::Ok, 200, feed, "\"v1\"", date, "",
         "/feed", false},
        {"304 by ETag", "/feed", false, false, "\"v1\"", "", EFetchOutcome::NotModified, 304, "", "\"v1\"", date, "",
         "/feed", false},
        {"304 by Last-Modified", "/feed", false, false, "", date, EFetchOutcome::NotModified, 304, "", "\"v1\"", date,
         "", "/feed", false},
        {"a stale ETag gets the page", "/feed", false, false, "\"v0\"", "", EFetchOutcome::Ok, 200, feed, "\"v1\"",
         date, "", "/feed", false},
        {"gzip decoded", "/text", false, true, "", "", EFetchOutcome::Ok, 200, text, "", "", "", "/text", false},
        {"a redirect chain followed", "/r1", true, false, "", "", EFetchOutcome::Ok, 200, "final", "", "", "", "/final",
         false},
        {"a redirect not followed (quote page)", "/r1", false, false, "", "", EFetchOutcome::Ok, 302, "moved", "", "",
         "", "/r1", false},
        {"a redirect loop", "/loop", true, false, "", "", EFetchOutcome::Failed, 302, "", "", "", "", "/loop", true},
        {"a redirect to ftp", "/toftp", true, false, "", "", EFetchOutcome::Failed, 302, "", "", "", "",
         "ftp://" + server.Host() + "/x", true},
        {"429 with seconds", "/busy-seconds", true, false, "", "", EFetchOutcome::HttpError, 429, "", "", "", "120",
         "/busy-seconds", true},
        {"429 with a date", "/busy-date", true, false, "", "", EFetchOutcome::HttpError, 429, "", "", "", date,
         "/busy-date", true},
        {"503 not scanned", "/unavailable", true, false, "", "", EFetchOutcome::HttpError, 503, "", "", "", "30",
         "/unavailable", true},
        {"500", "/broken", true, false, "", "", EFetchOutcome::HttpError, 500, "", "", "", "", "/broken", true},
        {"404 as today", "/gone", true, false, "", "", EFetchOutcome::NotFound, 404, "", "", "", "", "/gone", false},
    };
    // One session serves all the cases, so a validator, body or error left over from one would
    // show in the next.
    CPageSession session("Quote Agent", services);
    std::size_t logLines = 0;
    for (const CFetchCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFetchRequest request;
        request.url = Origin() + c.path;
        request.followRedirects = c.followRedirects;
        request.acceptCompressed = c.acceptCompressed;
        request.ifNoneMatch = c.ifNoneMatch;
        request.ifModifiedSince = c.ifModifiedSince;
        session.BeginFetch(request);
        EXPECT_EQ(session.EndFetch(), FetchSucceeded(c.outcome));
        const CFetchResult& result = session.LastResult();
        // Compared by name so that a failure prints words and not numbers.
        EXPECT_STREQ(OutcomeName(result.outcome), OutcomeName(c.outcome));
        EXPECT_EQ(result.httpStatus, c.status);
        EXPECT_EQ(session.Body(), c.body);
        EXPECT_EQ(result.etag, c.etag);
        EXPECT_EQ(result.lastModified, c.lastModified);
        EXPECT_EQ(result.retryAfter, c.retryAfter);
        EXPECT_EQ(result.effectiveUrl, c.effectivePath[0] == '/' ? Origin() + c.effectivePath : c.effectivePath);
        EXPECT_EQ(result.error.empty(), !c.logged);
        logLines += c.logged ? 1 : 0;
        const std::string log = LogText();
        // The total runs over all the cases, which catches a second line for one failure as well
        // as a line for a success.
        EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')), logLines);
        if (c.logged) {
            EXPECT_NE(log.rfind("Timeout "), std::string::npos);
            // The entry names the address asked for, not the one a redirection led to: the ftp
            // case is logged under its own http address.
            EXPECT_NE(log.find(request.url + "\r\n"), std::string::npos);
        }
    }
    std::vector<CPageRequest> requests = server.Requests();
    // What went out: the conditional headers only when given, compression only when asked.
    auto sent = [&](const std::string& header, const std::string& value) {
        return std::count_if(requests.begin(), requests.end(),
                             [&](const CPageRequest& r) { return r.Header(header) == value; });
    };
    // Exactly one case sends each of these, so a count of 2 would mean that the session had kept a
    // header for a later request.
    EXPECT_EQ(sent("If-None-Match", "\"v1\""), 1);
    EXPECT_EQ(sent("If-None-Match", "\"v0\""), 1);
    EXPECT_EQ(sent("If-Modified-Since", date), 1);
    EXPECT_EQ(sent("Accept-Encoding", "gzip, deflate"), 1);
    // The requests made by following redirections are in this list too, so they must carry the
    // same two headers.
    EXPECT_EQ(sent("Accept", "text/*"), static_cast<long>(requests.size()));
    EXPECT_EQ(sent("User-Agent", "Quote Agent"), static_cast<long>(requests.size()));
    // At most 5 redirections are followed: the loop's first request and five more.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const CPageRequest& r) { return r.path == "/loop"; }),
              6);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(PageSessionTest, CompressedBodyIsDecodedAndUserAgentAndAcceptAreThoseAsked)
{
    const std::string text(20000, 'z');
    server.Serve("/text", text);
    CPageSession session("Technology Sector Thread", services);
    CFetchRequest request;
    request.url = Origin() + "/text";
    request.acceptCompressed = true;
    // Given with the request, the agent and the accepted types take the place of the session's
    // own.
    request.userAgent = "Tallyvane/1.10 (+ops@example.com)";
    request.accept = "application/rss+xml, application/atom+xml, */*;q=0.5";
    session.BeginFetch(request);
    ASSERT_TRUE(session.EndFetch());
    EXPECT_EQ(session.Body(), text);
    // Proves that the body really travelled compressed; the headers stay as received while the
    // body is decoded.
    EXPECT_NE(session.Headers().find("Content-Encoding: gzip"), std::string::npos);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].userAgent, "Tallyvane/1.10 (+ops@example.com)");
    EXPECT_EQ(server.Requests()[0].Header("Accept"), request.accept);
}

TEST_F(PageSessionTest, OneSessionReachesManyHostsKeepingAConnectionToEach)
{
    CPageServer other;
    server.Serve("/a", "from a");
    other.Serve("/b", "from b");
    CPageSession session("", services);
    std::vector<std::string> bodies;
    // Alternates between the two servers without a Connect, as each request brings its whole
    // address.
    for (const std::string& url : {Origin() + "/a", other.Origin() + "/b", Origin() + "/a", other.Origin() + "/b"}) {
        CFetchRequest request;
        request.url = url;
        session.BeginFetch(request);
        EXPECT_TRUE(session.EndFetch());
        bodies.push_back(session.Body());
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"from a", "from b", "from a", "from b"}));
    std::vector<CPageRequest> a = server.Requests();
    std::vector<CPageRequest> b = other.Requests();
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    // Each host's connection was kept while the other host was asked.
    EXPECT_EQ(a[0].remotePort, a[1].remotePort);
    EXPECT_EQ(b[0].remotePort, b[1].remotePort);
}

// The server's side of a body without end: how much it managed to send before the client went away.
struct CSentCount
{
    std::atomic<std::size_t> bytes{0};
    CGate ended;
};

TEST_F(PageSessionTest, BodyPastTheCapStopsTheTransferThere)
{
    constexpr std::size_t kHundredMiB = 100u * 1024 * 1024;
    constexpr std::size_t kCap = 1024 * 1024;
    static const std::string chunk(64 * 1024, 'x');
    CSentCount sized;
    CSentCount endless;
    server.Handle("/huge", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(
            kHundredMiB, "text/html",
            [&](size_t offset, size_t length, httplib::DataSink& sink) {
                std::size_t n = std::min(length, chunk.size());
                // A failed write is how the server learns that the client has gone; returning
                // false ends the body.
                if (!sink.write(chunk.data(), n)) {
                    return false;
                }
                sized.bytes = offset + n;
                return true;
            },
            [&](bool) { sized.ended.Open(); });
    });
    server.Handle("/endless", [&](const httplib::Request&, httplib::Response& res) {
        // No length is announced here, so the session has to notice the cap by counting what
        // arrives. The other path declares its 100 MiB at the start.
        res.set_chunked_content_provider(
            "text/html",
            [&](size_t, httplib::DataSink& sink) {
                if (!sink.write(chunk.data(), chunk.size())) {
                    return false;
                }
                endless.bytes += chunk.size();
                return true;
            },
            [&](bool) { endless.ended.Open(); });
    });

    struct CCapCase
    {
        const char* name;
        std::string path;
        std::size_t cap;
        // The older form takes no cap, so its row holds the default one.
        bool olderForm;
        CSentCount& sent;
    };
    CCapCase cases[] = {
        {"100 MiB with its length", "/huge", kCap, false, sized},
        {"an endless chunked body", "/endless", kCap, false, endless},
        {"an endless body through the older form", "/endless", kDefaultMaxBodyBytes, true, endless},
    };
    CPageSession session("", services);
    session.Connect(Origin());
    std::size_t logLines = 0;
    for (CCapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases share the endless counter, so each starts it from zero.
        c.sent.bytes = 0;
        const auto started = std::chrono::steady_clock::now();
        if (c.olderForm) {
            EXPECT_FALSE(session.Fetch(Origin() + c.path));
        } else {
            CFetchRequest request;
            request.url = Origin() + c.path;
            request.maxBodyBytes = c.cap;
            session.BeginFetch(request);
            EXPECT_FALSE(session.EndFetch());
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(session.LastResult().outcome, EFetchOutcome::TooLarge);
        EXPECT_EQ(session.Body(), "");
        EXPECT_EQ(ReadAll(session, 100), "");
        // One line for the failed fetch, no more.
        const std::string log = LogText();
        EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')), ++logLines);
        // The server stops once the client has gone: it sent about the cap (plus what the sockets hold), not all.
        c.sent.ended.Wait();
        // The 16 MiB allow for data already on its way. With the 1 MiB cap the server must stay
        // under 17 MiB, far below the 100 MiB it offers.
        EXPECT_LT(c.sent.bytes.load(), c.cap + 16 * 1024 * 1024);
        std::printf("%s: stopped after %.3f s, the server sent %zu bytes\n", c.name, seconds, c.sent.bytes.load());
        // Closes the gate again, as the next case may wait on the same one.
        c.sent.ended.Reset();
    }
}

// Two throw-away authorities: A is named by the CA file, B stands in the certificate folder of the system.
struct PageSessionTlsTest : PageSessionTest
{
    // The order of these members matters: the base's folder exists first, the certificates are
    // made in it, then the hashed folder from b, and last the servers that present the
    // certificates.
    CTestCertificates a = MakeTestCertificates(dir.Path(), "a");
    CTestCertificates b = MakeTestCertificates(dir.Path(), "b");
    std::string folder = MakeFolderOf(b.caFile);
    CPageServer serverA{a};
    CPageServer serverB{b};

    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    std::string MakeFolderOf(const std::string& caFile)
    {
        const std::string path = dir.File("certs");
        EXPECT_TRUE(RunProgram({"mkdir", "-p", path}));
        EXPECT_TRUE(RunProgram({"cp", caFile, path + "/b-ca.pem"}));
        // The hashed names OpenSSL looks certificates up by, as in /etc/ssl/certs.
        EXPECT_TRUE(RunProgram({"openssl", "rehash", path}));
        return path;
    }
};

TEST_F(PageSessionTlsTest, HttpsTrustsTheCaFileBesideTheSystemsCertificates)
{
    serverA.Serve("/feed", "over tls a");
    serverB.Serve("/feed", "over tls b");
    struct CTlsCase
    {
        const char* name;
        std::string caFile;
        std::string caPath;
        CPageServer& server;
        EFetchOutcome outcome;
    };
    // Server A is trusted through the file and B through the folder. The last two rows use both
    // settings together, so neither may switch the other off, and the third shows that the file
    // alone does not admit B.
    const CTlsCase cases[] = {
        {"no CA file: the system's only", "", "/etc/ssl/certs", serverA, EFetchOutcome::Failed},
        {"the CA file", a.caFile, "/etc/ssl/certs", serverA, EFetchOutcome::Ok},
        {"the CA file, the system's folder", a.caFile, "/etc/ssl/certs", serverB, EFetchOutcome::Failed},
        {"the CA file beside a folder: the file", a.caFile, folder, serverA, EFetchOutcome::Ok},
        {"the CA file beside a folder: the folder", a.caFile, folder, serverB, EFetchOutcome::Ok},
    };
    for (const CTlsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a session of its own, because the certificate settings are handed over
        // when it is built.
        CPageSessionServices tls = services;
        tls.caFile = c.caFile;
        tls.caPath = c.caPath;
        CPageSession session("", tls);
        CFetchRequest request;
        request.url = c.server.Origin() + "/feed";
        session.BeginFetch(request);
        session.EndFetch();
        EXPECT_STREQ(OutcomeName(session.LastResult().outcome), OutcomeName(c.outcome));
        if (c.outcome == EFetchOutcome::Ok) {
            EXPECT_EQ(session.Body(), &c.server == &serverA ? "over tls a" : "over tls b");
        } else {
            // The failure has to be about the certificate; a server that could not be reached must
            // not pass for a refusal.
            EXPECT_NE(session.LastResult().error.find("certificate"), std::string::npos) << session.LastResult().error;
        }
    }
    // The older form reaches an https host too.
    CPageSessionServices tls = services;
    tls.caFile = a.caFile;
    CPageSession session("", tls);
    session.Connect(serverA.Origin());
    EXPECT_TRUE(session.Fetch(serverA.Origin() + "/feed"));
    EXPECT_EQ(ReadAll(session, 100), "over tls a");
}

// Sets an environment variable for one scope, or removes it (value nullptr), and restores it after.
class CScopedEnv
{
public:
    CScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied because the pointer from getenv may not outlast the change
        // below. The flag tells a variable that was unset from one that was set but empty.
        if (const char* old = std::getenv(name)) {
            m_old = old;
            m_had = true;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~CScopedEnv() { m_had ? setenv(m_name.c_str(), m_old.c_str(), 1) : unsetenv(m_name.c_str()); }
    // A copy would restore the variable a second time, perhaps over a value set in between.
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

TEST_F(PageSessionTest, ProxyFromTheEnvironmentOrTheSettingWhichWins)
{
    // A proxy is asked for the whole address; this one answers every request itself.
    CPageServer proxy;
    proxy.HandleOthers(
        [](const httplib::Request&, httplib::Response& res) { res.set_content("via proxy", "text/html"); });
    server.Serve("/direct", "direct");
    const std::string proxyUrl = "http://" + proxy.Host();
    // Nothing is expected to answer here, so the case that puts it in http_proxy succeeds only if
    // the setting is used instead.
    const std::string closed = "http://" + CPageServer::ClosedHost();
    struct CProxyCase
    {
        const char* name;
        const char* httpProxy; // environment
        const char* noProxy;   // environment
        std::string setting;
        std::string url;
        std::string body;
    };
    // A name ending in .invalid has no address, so those pages can come only through the proxy.
    // The rows with the direct page show the reverse: whether a server that could be reached is
    // still asked through it.
    const CProxyCase cases[] = {
        {"no proxy", nullptr, nullptr, "", Origin() + "/direct", "direct"},
        {"http_proxy", proxyUrl.c_str(), nullptr, "", "http://feeds.tallyvane-test.invalid/rss?s=ACME", "via proxy"},
        {"no_proxy passes by it", proxyUrl.c_str(), "127.0.0.1", "", Origin() + "/direct", "direct"},
        {"the setting", nullptr, nullptr, proxyUrl, "http://feeds.tallyvane-test.invalid/rss?s=ACME", "via proxy"},
        {"the setting over http_proxy", closed.c_str(), nullptr, proxyUrl,
         "http://feeds.tallyvane-test.invalid/rss?s=ACME", "via proxy"},
        {"the setting over no_proxy", nullptr, "127.0.0.1", proxyUrl, Origin() + "/direct", "via proxy"},
    };
    // Cleared for the whole test, so that proxy variables of the machine it runs on cannot decide
    // a case.
    CScopedEnv noUpper("HTTP_PROXY", nullptr);
    CScopedEnv noAll("ALL_PROXY", nullptr);
    CScopedEnv noAllLower("all_proxy", nullptr);
    CScopedEnv noNoUpper("NO_PROXY", nullptr);
    for (const CProxyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the session is built and restored after it is destroyed, at the end of each
        // round.
        CScopedEnv httpProxy("http_proxy", c.httpProxy);
        CScopedEnv noProxy("no_proxy", c.noProxy);
        CPageSessionServices withProxy = services;
        withProxy.proxy = c.setting;
        CPageSession session("", withProxy);
        // The proxy serves all the cases, so each one compares with the count before it.
        const std::size_t before = proxy.Requests().size();
        CFetchRequest request;
        request.url = c.url;
        session.BeginFetch(request);
        EXPECT_TRUE(session.EndFetch()) << session.LastResult().error;
        EXPECT_EQ(session.Body(), c.body);
        std::vector<CPageRequest> seen = proxy.Requests();
        if (c.body == "via proxy") {
            ASSERT_EQ(seen.size(), before + 1);
            EXPECT_EQ(seen.back().target, c.url); // the absolute form a proxy is asked with
        } else {
            EXPECT_EQ(seen.size(), before);
        }
    }
}

TEST(Settings, TransportSettingsAndTheFeedAgent)
{
    // An empty profile gives the defaults.
    CFakeProfile profile;
    CSettings plain = LoadSettings(profile);
    EXPECT_EQ(plain.caFile, "");
    EXPECT_EQ(plain.proxy, "");
    EXPECT_EQ(plain.contact, "");
    EXPECT_EQ(plain.feedUserAgent, "Tallyvane/1.10");

    profile.strings[{"Settings", "Contact"}] = "ops@example.com";
    profile.strings[{"Settings", "CaFile"}] = "/etc/extra.pem";
    profile.strings[{"Settings", "Proxy"}] = "http://proxy:3128";
    CSettings withContact = LoadSettings(profile);
    // A contact is added in brackets after the default agent.
    EXPECT_EQ(withContact.feedUserAgent, "Tallyvane/1.10 (+ops@example.com)");
    CTempDir dir;
    CLogFile log(dir.File("Log.txt"));
    CFakeWaker waker;
    CFakeClock clock;
    const CPageSessionServices services = SessionServicesFor(withContact, log, waker, clock);
    EXPECT_EQ(services.caFile, "/etc/extra.pem");
    EXPECT_EQ(services.proxy, "http://proxy:3128");

    // An agent of one's own replaces the whole text: the contact is still set in the profile but
    // is not added to it.
    profile.strings[{"Settings", "FeedUserAgent"}] = "Own Agent 2";
    EXPECT_EQ(LoadSettings(profile).feedUserAgent, "Own Agent 2");
}

} // namespace

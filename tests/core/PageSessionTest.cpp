#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "FakePorts.h"
#include "PageServer.h"
#include "TestSupport.h"
#include "core/app/NoConnection.h"
#include "core/log/LogFile.h"
#include "core/web/PageSession.h"

namespace {

// A flag one thread waits on until another raises it.
class CGate
{
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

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
    std::string LogText()
    {
        log->Flush();
        return ReadFile(dir.File("Log.txt"));
    }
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
    local.tm_year = 2006 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 14;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_isdst = -1;
    EXPECT_EQ(FormatTimeoutEntry(std::mktime(&local), "http://x/y"), "Timeout 3/14/2006 9:5  http://x/y\n");
}

TEST_F(PageSessionTest, KeepsOneConnectionAndAsksOnlyTheConnectedHost)
{
    std::mutex seenMutex;
    std::vector<std::string> seen;
    server.HandleOthers([&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(seenMutex);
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
    EXPECT_NE(session.Headers().find("HTTP/1.1 302 Found\r\n"), std::string::npos);
    EXPECT_EQ(ReadAll(session, 100), "moved body");
    ASSERT_TRUE(session.Fetch(Origin() + "//news_version.htm"));
    EXPECT_EQ(ReadAll(session, 100), "page //news_version.htm");

    std::lock_guard<std::mutex> lock(seenMutex);
    ASSERT_EQ(seen.size(), 2u);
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
    EXPECT_EQ(LogText().rfind("Timeout ", 0), 0u);
    EXPECT_NE(LogText().find(Origin() + "/broken"), std::string::npos);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(PageSessionTest, UnresolvableHostIsLoggedAndReportedTheCallerTellsAndStopsTheJob)
{
    jobs.code = 4;
    clock.now = 1142327100;
    const std::string url = "http://tallyvane-test.invalid/q?s=abc&d=t";
    CPageSession session("", services);
    session.Connect("http://tallyvane-test.invalid");
    EXPECT_FALSE(session.Fetch(url));

    std::string entry = FormatTimeoutEntry(clock.now, url);
    entry.insert(entry.size() - 1, "\r");
    EXPECT_EQ(LogText(), entry);
    EXPECT_EQ(session.LastResult().outcome, EFetchOutcome::ResolveFailed);
    // The session itself tells nobody; the job decides.
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(jobs.code, 4);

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
    EXPECT_EQ(session.Read(page.data(), 50000), 49999);
    EXPECT_EQ(std::string(page.data()), longBody.substr(0, 49999));

    ASSERT_TRUE(session.Fetch(Origin() + "/lines"));
    char small[16] = "ab";
    EXPECT_EQ(session.Read(small, sizeof small), 13);
    EXPECT_EQ(std::string(small), "abone\ntwo\n\nthre");
}

TEST_F(PageSessionTest, BodyThatStallsIsAFailedFetch)
{
    CGate& release = gate;
    server.Handle("/stall", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(10000, "text/html", [&](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0) {
                sink.write("<html>the first part", 20);
                return true;
            }
            release.Wait();
            return false;
        });
    });
    services.lowSpeedTimeoutSeconds = 1;
    services.transferTimeoutSeconds = 2;
    CPageSession session("", services);
    session.Connect(Origin());

    EXPECT_FALSE(session.Fetch(Origin() + "/stall"));
    release.Open();
    char page[100] = {};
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

    session.BeginFetch(Origin() + "/slow");
    // The server cannot have answered yet: it waits for this thread.
    EXPECT_TRUE(session.FetchPending());
    EXPECT_FALSE(session.FetchFinished());
    answer.Open();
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
    session.BeginFetch(Origin() + "/quick");
    EXPECT_TRUE(session.EndFetch());
    EXPECT_EQ(ReadAll(session, 100), "quick");

    session.BeginFetch(Origin() + "/slow");
    session.Close();
    EXPECT_FALSE(session.FetchPending());
    answer.Open();
    // Nobody asked for the cut-off transfers' results, so nothing was reported.
    EXPECT_EQ(LogText(), "");
    EXPECT_TRUE(prompter.messages.empty());
}

} // namespace

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "FakePorts.h"
#include "TestSupport.h"
#include "app/Settings.h"
#include "web/LogFile.h"
#include "web/PageSession.h"
#include "web/UpdateCheck.h"

namespace {

// Serves one version page on 127.0.0.1, on a port of its own.
class CVersionServer
{
public:
    explicit CVersionServer(std::string page) : m_page(std::move(page))
    {
        svr.set_tcp_nodelay(true);
        svr.Get("//news_version.htm", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_agent = req.get_header_value("User-Agent");
            res.set_content(m_page, "text/html");
        });
        port = svr.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { svr.listen_after_bind(); });
        while (!svr.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~CVersionServer()
    {
        svr.stop();
        thread.join();
    }

    httplib::Server svr;
    int port = 0;
    std::thread thread;
    std::string Agent()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_agent;
    }

private:
    std::mutex m_mutex;
    std::string m_agent;
    std::string m_page;
};

struct UpdateCheckTest : ::testing::Test
{
    CTempDir dir;
    CLogFile log{dir.File("Log.txt")};
    CFakePrompter prompter;
    CFakeJobControl jobs;
    CFakeWaker waker;
    CFakeClock clock;
    CFakeWaitCursor cursor;
    CPageSessionServices services{log, prompter, jobs, waker, clock};
    CSettings settings;
    int pumped = 0;

    void Check()
    {
        CheckForUpdate(services, settings, prompter, cursor, [this] {
            ++pumped;
            EXPECT_EQ(cursor.depth, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        EXPECT_EQ(cursor.begun, 1);
        EXPECT_EQ(cursor.depth, 0);
    }
};

struct CVersionCase
{
    std::string page;
    std::string downloadPlace;
    std::string message;
};

TEST_F(UpdateCheckTest, ComparesThePageWithThisVersion)
{
    const std::string newer = " is now available for     \ndownload at the Corbanek web site.";
    const CVersionCase cases[] = {
        {"vERSION 1.10", "the Corbanek web site", "You have the latest version of Tallyvane.    "},
        {"Version 1.10\n", "the Corbanek web site", "Version Version 1.10\n" + newer},
        {"Version 1.20", "the Corbanek web site", "Version Version 1.20" + newer},
        {"Version %s%n of a page that is far too long", "the Corbanek web site",
         "Version Version %s%n of a page that is " + newer},
        {"Version 2", std::string(600, 'w'),
         ("Version Version 2 is now available for     \ndownload at " + std::string(600, 'w')).substr(0, 511)},
    };
    for (const CVersionCase& c : cases) {
        SCOPED_TRACE(c.page);
        CVersionServer server(c.page);
        settings.webHost = "127.0.0.1:" + std::to_string(server.port);
        settings.downloadPlace = c.downloadPlace;
        prompter.messages.clear();
        cursor.begun = 0;
        Check();
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].first, c.message);
        EXPECT_EQ(prompter.messages[0].second, EPromptIcon::Information);
        EXPECT_EQ(server.Agent(), "Checking Corbanek for updated version.");
    }
    log.Flush();
    EXPECT_EQ(ReadFile(dir.File("Log.txt")), "");
}

TEST_F(UpdateCheckTest, HostDownSaysServerNotAvailable)
{
    int port;
    {
        CVersionServer gone("");
        port = gone.port;
    }
    settings.webHost = "127.0.0.1:" + std::to_string(port);
    Check();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].first, "Server not available. Please try again later.");
    EXPECT_EQ(prompter.messages[0].second, EPromptIcon::Information);
    log.Flush();
    EXPECT_EQ(ReadFile(dir.File("Log.txt")).rfind("Timeout ", 0), 0u);
}

TEST_F(UpdateCheckTest, UnresolvableHostShowsBothMessagesAndStopsTheJob)
{
    jobs.code = 4;
    settings.webHost = "tallyvane-test.invalid";
    Check();
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].first, "Cannot connect to the internet.\nTry again later");
    EXPECT_EQ(prompter.messages[1].first, "Server not available. Please try again later.");
    EXPECT_EQ(jobs.code, 0);
}

} // namespace

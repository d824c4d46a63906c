/*
 * Runs the update check against a served version page, a closed host and a name that cannot
 * resolve, and compares what the user is told. Each test sets the host in the settings, calls
 * Check, then reads the messages the fake prompter collected. The log is flushed before its file
 * is read, since lines may still be waiting to be written.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FakePorts.h"
#include "PageServer.h"
#include "TestSupport.h"
#include "core/app/Settings.h"
#include "core/log/LogFile.h"
#include "core/web/PageSession.h"
#include "core/web/UpdateCheck.h"

namespace {

// Member order matters: the log's file lies in dir, and services is built from the log, waker and
// clock declared before it.
struct UpdateCheckTest : ::testing::Test
{
    CTempDir dir;
    CLogFile log{dir.File("Log.txt")};
    CFakePrompter prompter;
    CFakeJobControl jobs;
    CFakeWaker waker;
    CFakeClock clock;
    CFakeWaitCursor cursor;
    CPageSessionServices services{log, waker, clock};
    CSettings settings;
    int pumped = 0;

    void Check()
    {
        // The callback runs while the check waits, when the wait cursor must be up; afterwards it
        // must be down again, whatever the outcome.
        CheckForUpdate(services, settings, prompter, jobs, cursor, [this] {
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
    // Letter case is ignored, but a trailing newline makes the page differ. At most 31 characters
    // of the page are shown, with % signs as plain text, and the whole message ends at 511
    // characters.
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
        CPageServer server;
        server.Serve("//news_version.htm", c.page);
        settings.webHost = server.Host();
        settings.downloadPlace = c.downloadPlace;
        // The fixture lasts for the whole loop, and Check expects exactly one begun cursor, so
        // both records start afresh.
        prompter.messages.clear();
        cursor.begun = 0;
        Check();
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].first, c.message);
        EXPECT_EQ(prompter.messages[0].second, EPromptIcon::Information);
        EXPECT_EQ(server.LastUserAgent(), "Checking Corbanek for updated version.");
    }
    log.Flush();
    EXPECT_EQ(ReadFile(dir.File("Log.txt")), "");
}

TEST_F(UpdateCheckTest, HostDownSaysServerNotAvailable)
{
    settings.webHost = CPageServer::ClosedHost();
    Check();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].first, "Server not available. Please try again later.");
    EXPECT_EQ(prompter.messages[0].second, EPromptIcon::Information);
    log.Flush();
    // rfind from position 0 can match only at the start, so the log must begin with this word.
    EXPECT_EQ(ReadFile(dir.File("Log.txt")).rfind("Timeout ", 0), 0u);
}

TEST_F(UpdateCheckTest, UnresolvableHostShowsBothMessagesAndStopsTheJob)
{
    // A job code other than 0 beforehand makes the reset to 0 visible.
    jobs.code = 4;
    // The .invalid domain is reserved and has no addresses, so the name lookup itself fails.
    settings.webHost = "tallyvane-test.invalid";
    Check();
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].first, "Cannot connect to the internet.\nTry again later");
    EXPECT_EQ(prompter.messages[1].first, "Server not available. Please try again later.");
    EXPECT_EQ(jobs.code, 0);
}

} // namespace

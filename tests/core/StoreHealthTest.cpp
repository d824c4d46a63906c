// A store that fails on a real file: read-only, removed, replaced by a corrupt file, locked by another
// connection. The headline job pauses, the user is told once, the log gets a few lines, and it goes on by itself.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "PageServer.h"
#include "core/app/JobCodes.h"
#include "core/app/JobScheduler.h"
#include "core/app/Settings.h"
#include "core/directory/IndustryDirJob.h"
#include "core/directory/RecordTree.h"
#include "core/directory/SectorDirJob.h"
#include "core/headlines/SectorThread.h"
#include "core/storage/StoreHealth.h"
#include "core/storage/TableOps.h"

namespace {

// Builds a quote page that lists the headlines in the order given. The link is made of the
// headline's length and its first three characters, so it stays the same each time the page is
// served: "First news" always gets 10Fir.html and "Second news" 11Sec.html. Two headlines that
// agree in both would share a link, and the text goes in unescaped, so test headlines should be
// plain and differ early.
std::string QuotePage(const std::vector<std::string>& headlines)
{
    std::string page = "<html><body>\n<p><a href=\"/q?s=x\">Summary</a></p>\n"
                       "<table><tr><td>Change Display [<a href=\"/q?s=x\">Summary</a> | Headlines]</td></tr></table>\n"
                       "<ul>\n";
    for (const std::string& headline : headlines) {
        page += "<li><a href=\"http://news.example/" + std::to_string(headline.size()) + headline.substr(0, 3) +
                ".html\">" + headline + "</a> <font size=-1><b>Reuters</b> (Mon 9:05am)</font></li>\n";
    }
    return page + "</ul>\n<p>Older headlines are kept in the archive.</p>\n</body></html>\n";
}

// Runs the headline job against a local page server and a store the test can break. The test
// publishes headlines, breaks or mends the store, and drives everything from its own thread
// through Pass and RunUntil; the job's progress is then read from the main list, the NEWS table,
// the log and the recorded status texts and messages. Members are destroyed in reverse order, so
// the job goes before the counters, health and core it was built on.
struct CStoreRig
{
    CCoreFixture core;
    // Before the site, which answers from them until it stops: a request may be on its way at the end.
    std::mutex headlinesMutex;
    std::vector<std::string> headlines; // the page, newest first
    CPageServer site;
    CStoreHealth health{core.db, core.log, core.status, core.prompter, core.clock};
    CHeadlineCounters counters;
    std::unique_ptr<CSectorThread> job;
    std::string moved; // where the file went

    CStoreRig() { SetUp(); }
    // Takes the store from the caller, which lets the server test run the same rig on a database
    // it can stop.
    explicit CStoreRig(CTestStore store) : core(std::move(store)) { SetUp(); }
    // Both constructors end here. The job is built last, once the site's address, the chosen
    // sector, its one company and the health object in the context are all in place.
    void SetUp()
    {
        core.settings.quoteHost = site.Host();
        site.Handle("/q", [this](const httplib::Request&, httplib::Response& response) {
            // The server answers on a thread of its own while the test may be publishing, so the
            // list is read under the lock.
            std::lock_guard<std::mutex> lock(headlinesMutex);
            response.set_content(QuotePage(headlines), "text/html");
        });
        core.db.Execute(Sql::kPrefsSectorUpdate, {"Technology"});
        AddSecurityRow(core.db, "Technology", "Industry", "Company IBM", "IBM");
        core.context.storeHealth = &health;
        health.Watch(core.dbPath);
        // In the same directory as the store, so a rename between the two stays within one file
        // system and moves the file itself.
        moved = core.dbPath + ".moved";
        job = std::make_unique<CSectorThread>(core.context, counters);
        core.jobs.code = 4;
    }
    // A test that stops early at a failed assertion may leave the file read-only; the mode is put
    // back before the members are destroyed. The result is ignored, since the file may be gone.
    ~CStoreRig() { ::chmod(core.dbPath.c_str(), 0644); }
    void Publish(const std::string& headline)
    {
        std::lock_guard<std::mutex> lock(headlinesMutex);
        // Newest first: publishing Second and then Third leaves the page as Third, Second, First,
        // which is why the tests expect that order.
        headlines.insert(headlines.begin(), headline);
    }
    // One pass of the idle rule: while paused only the re-check, with the clock moved past it.
    void Pass()
    {
        if (health.Paused()) {
            // The clock moves only when told to, so a paused pass is exactly one second; the tests
            // count passes as seconds between reconnects.
            core.clock.now += 1;
            health.Poll();
            return;
        }
        // Transfers take real time. Waiting here keeps a slow answer from using up the passes that
        // RunUntil allows.
        while (job->WaitingForTransfer()) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        job->Step();
    }
    // Checks the condition before each pass and once more at the end, so one that already holds
    // costs no pass and a store that never recovers gives false instead of a hang. The condition
    // is called again after it succeeded, so it has to bear repeating.
    bool RunUntil(const std::function<bool()>& done, int passes = 100000)
    {
        for (int i = 0; i < passes && !done(); ++i) {
            Pass();
        }
        return done();
    }
    std::vector<std::string> Shown()
    {
        std::vector<std::string> shown;
        for (const CListRow& row : core.lists.main.rows) {
            shown.push_back(row.headline);
        }
        return shown;
    }
    int StoredRows() { return core.db.Count({"SELECT COUNT(*) FROM NEWS", EConnection::Primary}); }
    // Counts line ends, not entries: a failed statement is logged with its text on a second line
    // and counts as two.
    int LogLines() { return LogCount("\n"); }
    int LogCount(const std::string& text) { return core.LogCount(text); }
    void CopyFile(const std::string& from, const std::string& to)
    {
        // Written beside the target and then renamed over it, so the path gets a complete new file
        // in one step. The source stays where it is.
        WriteFile(to + ".tmp", ReadFile(from));
        ASSERT_EQ(std::rename((to + ".tmp").c_str(), to.c_str()), 0);
    }
};

// One way to break the store and its repair. Both functions take the rig as an argument because
// each case runs on a new one. An ASSERT inside them leaves only the function, not the test.
struct CFaultCase
{
    const char* name;
    std::function<void(CStoreRig&)> fail;
    std::function<void(CStoreRig&)> mend;
    CStoreHealth::EState state;
    const char* told; // part of the one message box
};

// Each case stores one headline on a working file, breaks the file, publishes two more, lets many
// passes go by and then mends it. Nothing but the file is touched by the repair, so the recovery
// has to come from the health re-check and the job itself.
TEST(StoreHealth, AFailingFilePausesTellsOnceAndGoesOnWhenMended)
{
    const std::vector<CFaultCase> cases = {
        {"made read-only", [](CStoreRig& r) { ASSERT_EQ(::chmod(r.core.dbPath.c_str(), 0444), 0); },
         [](CStoreRig& r) { ASSERT_EQ(::chmod(r.core.dbPath.c_str(), 0644), 0); }, CStoreHealth::EState::ReadOnly,
         "cannot be written (the file is read-only)"},
        {"removed, then put back",
         [](CStoreRig& r) { ASSERT_EQ(std::rename(r.core.dbPath.c_str(), r.moved.c_str()), 0); },
         [](CStoreRig& r) { r.CopyFile(r.moved, r.core.dbPath); }, CStoreHealth::EState::Gone, "was removed"},
        {"replaced by a corrupt file, then the good one put back",
         [](CStoreRig& r) {
             ASSERT_EQ(std::rename(r.core.dbPath.c_str(), r.moved.c_str()), 0);
             // 8192 bytes of x have no SQLite header, so the file opens but is refused as a
             // database. The good file was moved away first and is the source for the repair.
             WriteFile(r.core.dbPath, std::string(8192, 'x'));
         },
         [](CStoreRig& r) { r.CopyFile(r.moved, r.core.dbPath); }, CStoreHealth::EState::Failing, "cannot be used"},
    };
    for (const CFaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        CStoreRig r;
        r.Publish("First news");
        ASSERT_TRUE(r.RunUntil([&] { return r.Shown().size() == 1; }));

        // The file breaks between two passes, with the first headline already stored. The two new
        // ones give the job something to write, which is what brings a read-only file to light.
        c.fail(r);
        r.Publish("Second news");
        r.Publish("Third news");
        // Many passes while the fault lasts: the job waits, nothing is shown, the log stays short.
        ASSERT_TRUE(r.RunUntil([&] { return r.health.Paused(); }));
        // 2000 paused passes are 2000 seconds on the test's clock, with a chance of a re-check in
        // each. A message or log line for each failed re-check would break the bounds below.
        for (int i = 0; i < 2000; ++i) {
            r.Pass();
        }
        EXPECT_EQ(r.health.State(), c.state);
        EXPECT_EQ(r.Shown().size(), 1u);
        // ASSERT rather than EXPECT, because the next checks index the first message.
        ASSERT_EQ(r.core.prompter.messages.size(), 1u);
        EXPECT_NE(r.core.prompter.messages[0].first.find(r.core.dbPath + " "), std::string::npos);
        EXPECT_NE(r.core.prompter.messages[0].first.find(c.told), std::string::npos)
            << r.core.prompter.messages[0].first;
        EXPECT_NE(r.core.status.statusTexts.back().find(r.core.dbPath), std::string::npos);
        EXPECT_LE(r.LogLines(), 6) << r.core.LogText();

        c.mend(r);
        ASSERT_TRUE(r.RunUntil([&] { return r.Shown().size() == 3; })) << r.core.LogText();
        EXPECT_FALSE(r.health.Paused());
        // The page read again after the pause: both headlines in page order, the first one not shown twice.
        EXPECT_EQ(r.Shown(), (std::vector<std::string>{"First news", "Third news", "Second news"}));
        EXPECT_EQ(r.StoredRows(), 3);
        // Still the one message from the failure: the recovery is told in the status bar only.
        EXPECT_EQ(r.core.prompter.messages.size(), 1u);
        EXPECT_NE(r.core.status.statusTexts.back().find("can be written again"), std::string::npos);
        EXPECT_LE(r.LogLines(), 8) << r.core.LogText();
    }
}

TEST(StoreHealth, AFaultMetWhileNoJobRunsIsReCheckedAllTheSame)
{
    // A dialog's statement can meet the fault; the idle driver's re-check keys on the scheduler's answer.
    CStoreRig r;
    // Fills the three other job places of the scheduler, so that no job is current while the fault
    // is met.
    CFakeDirectoryJob idle;
    CJobScheduler scheduler({idle, idle, idle, *r.job}, r.core.lists, r.core.sound, r.core.clock);
    scheduler.SetStoreHealth(&r.health);
    ASSERT_EQ(::chmod(r.core.dbPath.c_str(), 0444), 0);
    // Asking whether the store is writable is itself enough to find the fault and start the pause;
    // no job step has run.
    EXPECT_FALSE(r.health.Writable());
    EXPECT_FALSE(scheduler.JobCurrent());
    EXPECT_TRUE(scheduler.StorePaused());
    ASSERT_EQ(::chmod(r.core.dbPath.c_str(), 0644), 0);
    // Moves the clock on by the full re-check interval, so the single poll that follows is due and
    // finds the mode restored.
    r.core.clock.now += CStoreHealth::kRecheckSeconds;
    scheduler.PollStore();
    EXPECT_FALSE(scheduler.StorePaused());
}

// Stops and starts a real server four times: between two pages, for two minutes, while a headline
// run sets up and while a directory run reads its sectors. The blocks share one rig and build on
// each other, so the expected rows grow from 1 to 3, 4 and 5, and the log counts at the end cover
// all four.
TEST(StoreOnServer, ARestartedServerPausesTheJobWhichReconnectsWithBackOffAndStoresAgain)
{
    if (!OnPostgres()) {
        GTEST_SKIP() << "a database server of the test's own is stopped and started";
    }
    // Declared before the rig, so the server outlives the connections the rig holds to it.
    CPostgresCluster cluster;
    CStoreRig r(cluster.Store());
    auto requests = [&] { return r.site.Requests().size(); };
    // Passes while paused, each a second later; true when the store took writes again at the last one.
    auto pausedPasses = [&](int passes) {
        // Expects the pause to hold at the start of each pass, so a true result means the store
        // came back at the last pass and no earlier.
        for (int i = 0; i < passes; ++i) {
            EXPECT_TRUE(r.health.Paused()) << "pass " << i;
            r.Pass();
        }
        return !r.health.Paused();
    };
    r.Publish("First news");
    ASSERT_TRUE(r.RunUntil([&] { return r.Shown().size() == 1; }));

    {
        SCOPED_TRACE("down between two pages, back after the first reconnect failed");
        ASSERT_TRUE(cluster.Halt());
        r.Publish("Second news");
        r.Publish("Third news");
        ASSERT_TRUE(r.RunUntil([&] { return r.health.Paused(); }));
        EXPECT_EQ(r.health.State(), CStoreHealth::EState::Lost);
        EXPECT_EQ(r.core.status.statusTexts.back(), "database reconnecting");
        // The next pages' requests, on their way when the store went, are answered before the count is taken.
        while (!r.job->TransfersEnded()) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const std::size_t asked = requests();
        EXPECT_FALSE(pausedPasses(1)); // the first reconnect, a second after the loss, finds no server
        ASSERT_TRUE(cluster.Resume());
        EXPECT_FALSE(pausedPasses(1)); // the next one is two seconds after the first
        // Three seconds after the loss: the reconnect at 1 failed, the pass at 2 had none due, and
        // the one at 3 finds the server up again.
        EXPECT_TRUE(pausedPasses(1));
        EXPECT_EQ(requests(), asked); // no page read while it was down
        ASSERT_TRUE(r.RunUntil([&] { return r.Shown().size() == 3; })) << r.core.LogText();
        // The page met during the loss is read again: nothing from it was taken as stored or seen.
        EXPECT_EQ(r.Shown(), (std::vector<std::string>{"First news", "Third news", "Second news"}));
        EXPECT_EQ(r.StoredRows(), 3);
        EXPECT_EQ(r.core.status.statusTexts.back(), "database connected again");
    }
    {
        SCOPED_TRACE("down for two minutes: the reconnects back off to one a minute");
        ASSERT_TRUE(cluster.Halt());
        r.Publish("Fourth news");
        ASSERT_TRUE(r.RunUntil([&] { return r.health.Paused(); }));
        // Reconnects 1, 3, 7, 15, 31 and 63 seconds after the loss, then every 60 seconds.
        EXPECT_FALSE(pausedPasses(63));
        ASSERT_TRUE(cluster.Resume());
        // The waits double from 1 to 32 seconds, and 1+2+4+8+16+32 is 63, the last failed
        // reconnect. The next is due at 123, so 59 more passes end at 122 still paused although
        // the server is up, and the 60th connects.
        EXPECT_FALSE(pausedPasses(59));
        EXPECT_TRUE(pausedPasses(1));
        ASSERT_TRUE(r.RunUntil([&] { return r.Shown().size() == 4; })) << r.core.LogText();
        EXPECT_EQ(r.StoredRows(), 4);
    }
    {
        SCOPED_TRACE("down when a run sets up: its reads wait for the server instead of finding nothing");
        ASSERT_TRUE(cluster.Halt());
        r.Publish("Fifth news");
        // A new job, built while the server is down, starts without anything the old one had read.
        r.job = std::make_unique<CSectorThread>(r.core.context, r.counters);
        ASSERT_TRUE(r.RunUntil([&] { return r.health.Paused(); }));
        ASSERT_TRUE(cluster.Resume());
        EXPECT_TRUE(pausedPasses(1));
        ASSERT_TRUE(r.RunUntil([&] { return r.Shown().size() == 5; })) << r.core.LogText();
        // The fifth headline is at the top of the page, so finding it last in the list shows that
        // it was added after the four known ones, not that the whole page was taken as new.
        EXPECT_EQ(r.Shown().back(), "Fifth news");
        EXPECT_EQ(r.StoredRows(), 5);
    }
    {
        SCOPED_TRACE("down when a directory run reads its sectors: it waits instead of saving an empty table");
        ASSERT_TRUE(r.core.db.Execute(Sql::kSectorInsert, {"Technology", "8conameu.html"}));
        // A row from an earlier run, which makes the final count tell the outcomes apart: 1 if
        // nothing was saved, 0 if an empty table was, 3 if the page's industries replaced it.
        ASSERT_TRUE(r.core.db.Execute(Sql::kIndustryInsert, {"Old", "Old Industry", "old.html"}));
        r.site.Serve("/p/8conameu.html", ReadFile(std::string(TALLYVANE_FIXTURES) + "/directory/industries_tech.html"));
        r.core.settings.directoryHost = r.site.Host();
        CRecordTree records;
        CIndustryDirJob industries(r.core.context, records);
        ASSERT_TRUE(cluster.Halt());
        industries.Start();
        r.core.jobs.code = kJobIndustryDirectory;
        // No wait for transfers here: the server is already down when the job starts, so it pauses
        // on its database reads within a few steps.
        for (int i = 0; i < 100 && !r.health.Paused(); ++i) {
            industries.Step();
        }
        ASSERT_TRUE(cluster.Resume());
        EXPECT_TRUE(pausedPasses(1));
        // The job ends its run by changing the job code. The bound turns a job that never finishes
        // into a failed count below.
        for (int i = 0; i < 200000 && r.core.jobs.code == kJobIndustryDirectory; ++i) {
            while (industries.WaitingForTransfer()) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            industries.Step();
        }
        EXPECT_EQ(r.core.db.Count(Sql::kIndustriesCount), 3);
        EXPECT_EQ(r.core.status.statusTexts.back(), "3 Industries Found");
    }
    // A restart is said in the status bar and the log, and needs no click.
    EXPECT_TRUE(r.core.prompter.messages.empty()) << r.core.prompter.messages.front().first;
    // One line for each of the four losses and one for each return, which makes the eight lines
    // checked last. The failed reconnects in between, six of them in the two-minute outage, add
    // none.
    EXPECT_EQ(r.LogCount("cannot be reached"), 4);
    EXPECT_EQ(r.LogCount("is connected again"), 4);
    EXPECT_EQ(r.LogLines(), 8) << r.core.LogText();
}

TEST(StoreHealth, AFileReadOnlyAtStartWaitsUntilItCanBeWritten)
{
    CStoreRig r;
    ASSERT_EQ(::chmod(r.core.dbPath.c_str(), 0444), 0);
    // Opened on a read-only file (root may still open it for writing; the mode says read-only all the same).
    ASSERT_TRUE(r.core.primary.Reconnect());
    ASSERT_TRUE(r.core.secondary.Reconnect());
    r.Publish("First news");
    // The connections were opened on the read-only file, so there was no change of state to
    // notice; the pause has to come from the file as it is.
    ASSERT_TRUE(r.RunUntil([&] { return r.health.Paused(); }));
    for (int i = 0; i < 2000; ++i) {
        r.Pass();
    }
    EXPECT_TRUE(r.Shown().empty());
    EXPECT_EQ(r.core.prompter.messages.size(), 1u);
    ASSERT_EQ(::chmod(r.core.dbPath.c_str(), 0644), 0);
    ASSERT_TRUE(r.RunUntil([&] { return r.Shown().size() == 1; }));
    EXPECT_EQ(r.StoredRows(), 1);
}

// Holds a real lock from another process for ten seconds and measures each step and re-check. The
// steps share their thread with the waiting, so a statement that sat out the lock would show up as
// one very long step.
TEST(StoreHealth, ALockHeldElsewhereNeverHoldsAStepAndLosesNothing)
{
    CStoreRig r;
    // The lock lasts real seconds, so the clock follows the real time here instead of moving one
    // second a pass.
    r.core.clock.now = std::time(nullptr);
    r.Publish("Before the lock");
    ASSERT_TRUE(r.RunUntil([&] { return r.Shown().size() == 1; }));

    // The sqlite3 shell holds an exclusive lock for ten seconds.
    const std::string command = "sqlite3 '" + r.core.dbPath + "'";
    std::FILE* shell = ::popen(command.c_str(), "w");
    ASSERT_NE(shell, nullptr);
    std::fputs("BEGIN EXCLUSIVE;\nDELETE FROM Custom;\n", shell);
    // Without the flush the commands would stay in the pipe's buffer until it is closed, and no
    // lock would be taken.
    std::fflush(shell);
    // The pipe goes one way and the shell cannot report back, so it gets 300 ms to take the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    r.Publish("During the lock");
    r.Publish("Also during the lock");

    using CSteady = std::chrono::steady_clock;
    const auto release = CSteady::now() + std::chrono::seconds(10);
    CSteady::duration longest{};     // of a job step
    CSteady::duration longestPoll{}; // of a re-check
    bool sawBusy = false;
    // Written out instead of calling Pass, which would move the clock by itself and wait for
    // transfers. Here a turn does at most one step or one re-check, and only that is timed.
    while (CSteady::now() < release) {
        r.core.clock.now = std::time(nullptr);
        const auto start = CSteady::now();
        if (r.health.Paused()) {
            sawBusy = sawBusy || r.health.State() == CStoreHealth::EState::Busy;
            r.health.Poll();
            longestPoll = std::max(longestPoll, CSteady::now() - start);
        } else if (!r.job->WaitingForTransfer()) {
            r.job->Step();
            longest = std::max(longest, CSteady::now() - start);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(sawBusy);
    EXPECT_EQ(r.Shown().size(), 1u);
    // The transaction stays open as long as the shell waits for input. pclose returns once the
    // shell has ended, so the lock is gone before the job goes on.
    std::fputs("COMMIT;\n.quit\n", shell);
    ASSERT_EQ(::pclose(shell), 0);

    // The clock is set inside the condition because RunUntil calls that before each pass. Ten
    // seconds ahead of real time puts a re-check planned during the lock in the past.
    ASSERT_TRUE(r.RunUntil([&] {
        r.core.clock.now = std::time(nullptr) + 10;
        return r.Shown().size() == 3;
    }));
    EXPECT_EQ(r.Shown(), (std::vector<std::string>{"Before the lock", "Also during the lock", "During the lock"}));
    // The text before the last one, so exactly one more was set after the busy notice.
    EXPECT_EQ(r.core.status.statusTexts.end()[-2], "database busy");
    EXPECT_TRUE(r.core.prompter.messages.empty()); // a lock is only said in the status bar
    using std::chrono::microseconds;
    const auto stepUs = std::chrono::duration_cast<microseconds>(longest).count();
    const auto pollUs = std::chrono::duration_cast<microseconds>(longestPoll).count();
    std::printf("while locked, longest step %lld us, longest re-check %lld us\n", static_cast<long long>(stepUs),
                static_cast<long long>(pollUs));
    // A locked statement fails within about 20 ms (printed above); the fault this guards against held a step for
    // the whole lock (20 s and more), so the bound stays far from that and far above a loaded machine's delays.
    EXPECT_LT(std::max(stepUs, pollUs), 1000000);
    EXPECT_LE(r.LogLines(), 24) << r.core.LogText();
}

// The lock is in place before the job starts, so its first attempt at the store meets it. The job
// must then keep its run open through the pause and finish after the lock goes, with no new start.
TEST(StoreHealth, ADirectorySaveThatMeetsALockIsDoneOnceTheLockGoes)
{
    CCoreFixture f;
    CStoreHealth health{f.db, f.log, f.status, f.prompter, f.clock};
    health.Watch(f.dbPath);
    f.context.storeHealth = &health;
    CPageServer site;
    site.Serve("/p/sectors.html", ReadFile(std::string(TALLYVANE_FIXTURES) + "/directory/sectors.html"));
    f.settings.directoryHost = site.Host();
    CRecordTree records;
    CSectorDirJob job(f.context, records);

    std::FILE* shell = ::popen(("sqlite3 '" + f.dbPath + "'").c_str(), "w");
    ASSERT_NE(shell, nullptr);
    std::fputs("BEGIN EXCLUSIVE;\nDELETE FROM Custom;\n", shell);
    std::fflush(shell);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    job.Start();
    f.jobs.code = kJobSectorDirectory;
    // The same rule as the rig's Pass, for a directory job: a paused store gets only the re-check.
    auto step = [&] {
        if (health.Paused()) {
            f.clock.now += 1;
            health.Poll();
            return;
        }
        while (job.WaitingForTransfer()) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        job.Step();
    };
    for (int i = 0; i < 200000 && !health.Paused(); ++i) {
        step();
    }
    ASSERT_EQ(health.State(), CStoreHealth::EState::Busy);
    // Twenty seconds on the test's clock, each with a re-check that may run into the lock still
    // held by the shell.
    for (int i = 0; i < 20; ++i) {
        step();
    }
    EXPECT_EQ(f.jobs.code, kJobSectorDirectory); // still to be saved
    EXPECT_EQ(f.status.statusTexts.back(), "database busy");

    std::fputs("COMMIT;\n.quit\n", shell);
    ASSERT_EQ(::pclose(shell), 0);
    for (int i = 0; i < 200000 && f.jobs.code == kJobSectorDirectory; ++i) {
        step();
    }
    EXPECT_EQ(f.jobs.code, kJobNone);
    EXPECT_EQ(f.db.Count(Sql::kSectorsCount), 7);
    EXPECT_EQ(f.status.statusTexts.back(), "7 Sectors Found");
}

// The first transaction shows that End keeps the work and returns true when its statements
// succeeded; the second, that one failed statement makes End return false and undo the others.
TEST(DbTransaction, AFailedStatementInsideRollsEverythingBack)
{
    CCoreFixture f;
    {
        CDbTransaction transaction(f.primary);
        ASSERT_TRUE(f.primary.Execute("INSERT INTO Custom (Security) VALUES ('KEPT')"));
        EXPECT_TRUE(transaction.End());
    }
    {
        CDbTransaction transaction(f.primary);
        // This insert succeeds on its own, so its absence from the table afterwards can only come
        // from the rollback.
        ASSERT_TRUE(f.primary.Execute("INSERT INTO Custom (Security) VALUES ('GONE')"));
        EXPECT_FALSE(f.primary.Execute("INSERT INTO NoSuchTable VALUES (1)"));
        EXPECT_FALSE(transaction.End());
    }
    EXPECT_EQ(f.db.ReadTexts({"SELECT Security FROM Custom", EConnection::Primary}, {}, 1, 16),
              std::vector<std::string>{"KEPT"});
    // The failure is in the log, with its statement.
    EXPECT_NE(f.LogText().find("no such table: NoSuchTable (1)\r\nINSERT INTO NoSuchTable VALUES (1)\r\n"),
              std::string::npos);
}

// The fault decides which state the store health takes and what the user is told, so a text that
// falls into the wrong class would change both.
TEST(DbFault, TheDriversTextsAreClassified)
{
    const std::vector<std::pair<std::string, EDbFault>> cases = {
        {"database is locked", EDbFault::Busy},
        {"attempt to write a readonly database", EDbFault::ReadOnly},
        {"disk I/O error", EDbFault::Io},
        {"database or disk is full", EDbFault::Io},
        {"no such table: NEWS", EDbFault::NoTable},
        {"file is not a database", EDbFault::Corrupt},
        {"database disk image is malformed", EDbFault::Corrupt},
        {"UNIQUE constraint failed: NEWS.symbol", EDbFault::Other},
    };
    // HY000 is ODBC's general error and says nothing about the cause, so these cases are decided
    // by the driver's message.
    for (const auto& [message, fault] : cases) {
        EXPECT_EQ(ClassifyDbFault("HY000", message), fault) << message;
    }
    // HYT00 is ODBC's state for an expired timeout, the other way a wait for a lock can end; it
    // counts as busy like the locked text above.
    EXPECT_EQ(ClassifyDbFault("HYT00", ""), EDbFault::Busy);
    // psqlODBC at a server restart: the statement that meets it, each one after it, a connect that finds none.
    EXPECT_EQ(ClassifyDbFault("57P01", "FATAL: terminating connection due to administrator command; The connection "
                                       "has been lost"),
              EDbFault::Lost);
    EXPECT_EQ(ClassifyDbFault("08S01", "SQLExecDirect unable due to the connection lost"), EDbFault::Lost);
    EXPECT_EQ(ClassifyDbFault("08001", "connection to server at \"127.0.0.1\", port 5432 failed: Connection refused"),
              EDbFault::Lost);
}

// A template saved earlier has no timeout of its own and must get one, while a timeout already
// chosen and templates for other databases stay as they are.
TEST(Settings, ASavedSqliteTemplateWithoutTimeoutGetsTheShortOne)
{
    EXPECT_NE(CSettings().dbConnection.find("Timeout=1;"), std::string::npos);
    EXPECT_EQ(WithBusyTimeout("Driver=SQLite3;Database={path};NoCreat=1;PWD={password};"),
              "Driver=SQLite3;Database={path};NoCreat=1;PWD={password};Timeout=1;");
    // With no semicolon at the end, one is put in first; otherwise the timeout would become part
    // of the Database value.
    EXPECT_EQ(WithBusyTimeout("Driver=SQLite3;Database={path}"), "Driver=SQLite3;Database={path};Timeout=1;");
    // An existing timeout is kept at 5 wherever it stands in the template, and no second one is
    // added.
    EXPECT_EQ(WithBusyTimeout("Driver=SQLite3;Timeout=5;Database={path};"),
              "Driver=SQLite3;Timeout=5;Database={path};");
    EXPECT_EQ(WithBusyTimeout("Driver=PostgreSQL Unicode;Server=db;"), "Driver=PostgreSQL Unicode;Server=db;");
}

} // namespace

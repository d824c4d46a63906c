/*
 * Drives CJobScheduler through its two inputs, idle passes and thread messages, with fakes for the
 * jobs, lists, sound and clock. The job code picks at most one current job, and the headline job
 * also needs the running flag. A pass from idle count 2 on sounds the alerts of the two bars and
 * steps the current job, unless a synchronous sound is still pending. The tests read the outcome
 * from the fakes: step counters, state numbers and the list of sounds played. Messages change the
 * code, the flag or a state but do not step a job themselves.
 */
#include <gtest/gtest.h>

#include <array>

#include "FakePorts.h"
#include "core/app/JobScheduler.h"

namespace {
// Each step moves the state on by one without ever wrapping, so a test can tell from the state how
// far the job got and from steps how often it was called. The other fields are answers a test sets
// beforehand, except runs, which counts the calls of OnRun.
class CFakeHeadlineJob : public CJob
{
public:
    void Step() override { ++steps, ++state; }
    int State() const override { return state; }
    bool WaitingForTransfer() const override { return waiting; }
    std::int64_t SleepMs() const override { return sleepMs; }
    void OnRun() override { ++runs; }

    int state = 0;
    int steps = 0;
    bool waiting = false;
    std::int64_t sleepMs = 0;
    int runs = 0;
};

// Lets a test decide when a synchronous sound counts as unfinished.
class CQueuedSound : public CFakeSound
{
public:
    bool SyncPending() const override { return pending; }
    bool pending = false;
};

using CCounts = std::array<int, 4>; // sectors, industries, securities, headlines

struct CSchedulerFixture
{
    CFakeDirectoryJob sectors;
    CFakeDirectoryJob industries;
    CFakeDirectoryJob securities;
    CFakeHeadlineJob headlines;
    CFakeLists lists;
    CQueuedSound sound;
    CFakeClock clock;
    // Members are built in the order they are declared, so the fakes must stand above the
    // scheduler that is given them.
    CJobScheduler scheduler{{sectors, industries, securities, headlines}, lists, sound, clock};

    CCounts Steps() const { return {sectors.steps, industries.steps, securities.steps, headlines.steps}; }
    CCounts States() const { return {sectors.state, industries.state, securities.state, headlines.state}; }
    // One row in each bar makes both alerts due, so a pass that sounds them adds two entries to
    // the list of sounds played.
    void FillBars()
    {
        lists.notify.AppendRow({"IBM", "9:30", "IBM buys", "", 0, ""});
        lists.custom.AppendRow({"MSFT", "9:31", "MSFT sells", "", 1, ""});
    }
    // Job code and running flag as the thread messages would leave them.
    void Select(int code, int running)
    {
        // The run message sets the code to the headline job as well as raising the flag, so the
        // wanted code has to be put in after it. Select(5, 1), for example, ends with code 5 and
        // the flag up. A running value of 0 does not lower a flag that is already up.
        if (running) {
            scheduler.HandleThreadMessage(kMsgRun);
        }
        scheduler.SetJobCode(code);
    }
};
} // namespace

TEST(JobScheduler, IdlePassStepsTheJobTheCodeSelects)
{
    struct CCase
    {
        int code;
        int running;
        CCounts stepped; // after one pass with lCount 2
        bool current;
    };
    // The sector and industry jobs step with the flag down, the security job with it up, but the
    // headline job does not step until the flag is up. The codes 5 and -1 select no job and must
    // do no harm.
    const CCase cases[] = {
        {kJobNone, 0, {0, 0, 0, 0}, false},
        {kJobSectorDirectory, 0, {1, 0, 0, 0}, true},
        {kJobIndustryDirectory, 0, {0, 1, 0, 0}, true},
        {kJobSecurityDirectory, 1, {0, 0, 1, 0}, true},
        {kJobHeadlines, 1, {0, 0, 0, 1}, true},
        {kJobHeadlines, 0, {0, 0, 0, 0}, false},
        {5, 1, {0, 0, 0, 0}, false},
        {-1, 1, {0, 0, 0, 0}, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " running " + std::to_string(c.running));
        CSchedulerFixture f;
        f.FillBars();
        f.Select(c.code, c.running);
        EXPECT_EQ(f.scheduler.JobCurrent(), c.current);

        // The first two idle counts of a round do nothing at all, neither step nor sound.
        for (long count : {0L, 1L}) {
            f.scheduler.OnIdle(count);
        }
        EXPECT_EQ(f.Steps(), (CCounts{0, 0, 0, 0}));
        EXPECT_TRUE(f.sound.played.empty());

        f.scheduler.OnIdle(2);
        EXPECT_EQ(f.Steps(), c.stepped);
        // Both bars sound even in the cases where no job is current, so the alerts do not depend
        // on the jobs.
        EXPECT_EQ(f.sound.played.size(), 2u);
        // The idle rule itself never changes the code or the flag.
        EXPECT_EQ(f.scheduler.JobCode(), c.code);
        EXPECT_EQ(f.scheduler.Running(), c.running);
    }
}

TEST(JobScheduler, AlertSwitchOffSilencesBothBarsButJobsGoOn)
{
    CSchedulerFixture f;
    f.FillBars();
    // The clock moves 100 seconds before each pass, far more than the interval of 5, so only the
    // switch can be what keeps the bars silent.
    f.scheduler.SetAlertSound(false, 5);
    f.Select(kJobHeadlines, 1);
    for (int pass = 0; pass < 5; ++pass) {
        f.clock.now += 100;
        f.scheduler.OnIdle(2 + pass);
    }
    EXPECT_TRUE(f.sound.played.empty());
    EXPECT_EQ(f.headlines.steps, 5);
}

// The sound names do not follow the list names: the notify bar plays Down.wav, as the test of the
// interval shows, so Notify.wav belongs to the custom bar.
TEST(JobScheduler, BothBarsDueInOnePassPlayDownThenNotify)
{
    CSchedulerFixture f;
    f.FillBars();
    f.scheduler.OnIdle(2);
    EXPECT_EQ(f.sound.played, (std::vector<std::string>{"async:Down.wav", "async:Notify.wav"}));
}

TEST(JobScheduler, AlertRepeatsOnlyWhenMoreThanTheIntervalHasPassed)
{
    struct CCase
    {
        int secondsLater; // since the previous pass
        bool sounds;
    };
    // With an interval of 10 the passes fall at 0, 0, 5, 10, 11, 21, 22, 52 and 55 seconds. Those
    // at 0, 11, 22 and 52 sound. At 10 and at 21 exactly 10 seconds have passed since the last
    // sound, which is not yet more than the interval. The time counts from the last sound, not
    // from the last pass.
    const CCase passes[] = {
        {0, true}, // the first row sounds at once: the last time starts at 0
        {0, false}, {5, false}, {5, false}, {1, true}, {10, false}, {1, true}, {30, true}, {3, false},
    };
    CSchedulerFixture f;
    f.scheduler.SetAlertSound(true, 10);
    f.lists.notify.AppendRow({"IBM", "9:30", "IBM buys", "", 0, ""});
    int elapsed = 0;
    for (const CCase& pass : passes) {
        elapsed += pass.secondsLater;
        SCOPED_TRACE("at +" + std::to_string(elapsed) + " s");
        f.clock.now += pass.secondsLater;
        std::size_t before = f.sound.played.size();
        f.scheduler.OnIdle(2);
        ASSERT_EQ(f.sound.played.size() - before, pass.sounds ? 1u : 0u);
        if (pass.sounds) {
            EXPECT_EQ(f.sound.played.back(), "async:Down.wav");
        }
    }
    // With its row gone the bar stays silent though the interval is long over, so the total
    // remains at the four sounds of the table.
    f.lists.notify.DeleteAll();
    f.clock.now += 100;
    f.scheduler.OnIdle(2);
    EXPECT_EQ(f.sound.played.size(), 4u);
}

TEST(JobScheduler, PendingSyncSoundHoldsThePass)
{
    CSchedulerFixture f;
    f.FillBars();
    f.Select(kJobHeadlines, 1);
    f.sound.pending = true;
    f.scheduler.OnIdle(2);
    EXPECT_TRUE(f.sound.played.empty());
    EXPECT_EQ(f.headlines.steps, 0);

    // The clock has not moved since the held pass, so both alerts must still be due. A held pass
    // must therefore not note them as sounded.
    f.sound.pending = false;
    f.scheduler.OnIdle(3);
    EXPECT_EQ(f.sound.played.size(), 2u);
    EXPECT_EQ(f.headlines.steps, 1);
}

TEST(JobScheduler, ThreadMessages)
{
    struct CCase
    {
        const char* name;
        int code, running;
        CCounts states;
        int message;
        bool handled;
        int codeAfter, runningAfter;
        CCounts statesAfter;
    };
    // A start message selects its directory job and sets that job's state to 1 only if it was 0; a
    // job in mid-run keeps its state. It leaves the running flag and the states of the other jobs
    // alone. Run selects the headline job and raises the flag, and stop lowers the flag but keeps
    // the code. The view messages are reported as not handled and change nothing.
    const CCase cases[] = {
        {"sector start, idle", kJobNone, 0, {0, 0, 0, 0}, kMsgStartSectorDir, true, 1, 0, {1, 0, 0, 0}},
        {"industry start, idle", kJobNone, 0, {0, 0, 0, 0}, kMsgStartIndustryDir, true, 2, 0, {0, 1, 0, 0}},
        {"security start, idle", kJobNone, 0, {0, 0, 0, 0}, kMsgStartSecurityDir, true, 3, 0, {0, 0, 1, 0}},
        {"sector start over a run", kJobHeadlines, 1, {0, 0, 0, 9}, kMsgStartSectorDir, true, 1, 1, {1, 0, 0, 9}},
        {"security start over another",
         kJobIndustryDirectory,
         0,
         {0, 2, 0, 0},
         kMsgStartSecurityDir,
         true,
         3,
         0,
         {0, 2, 1, 0}},
        {"sector start, mid-run", kJobSectorDirectory, 0, {2, 0, 0, 0}, kMsgStartSectorDir, true, 1, 0, {2, 0, 0, 0}},
        {"industry start, mid-run",
         kJobIndustryDirectory,
         0,
         {0, 3, 0, 0},
         kMsgStartIndustryDir,
         true,
         2,
         0,
         {0, 3, 0, 0}},
        {"security start, mid-run",
         kJobSecurityDirectory,
         0,
         {0, 0, 2, 0},
         kMsgStartSecurityDir,
         true,
         3,
         0,
         {0, 0, 2, 0}},
        {"run from none", kJobNone, 0, {0, 0, 0, 0}, kMsgRun, true, 4, 1, {0, 0, 0, 0}},
        {"run over a directory job", kJobIndustryDirectory, 0, {0, 2, 0, 5}, kMsgRun, true, 4, 1, {0, 2, 0, 5}},
        {"run while running", kJobHeadlines, 1, {0, 0, 0, 7}, kMsgRun, true, 4, 1, {0, 0, 0, 7}},
        {"stop a run", kJobHeadlines, 1, {0, 0, 0, 7}, kMsgStop, true, 4, 0, {0, 0, 0, 7}},
        {"stop during a directory job", kJobSecurityDirectory, 0, {0, 0, 2, 0}, kMsgStop, true, 3, 0, {0, 0, 2, 0}},
        {"view sectors", kJobSectorDirectory, 0, {2, 0, 0, 0}, kMsgViewSectors, false, 1, 0, {2, 0, 0, 0}},
        {"view industries", kJobHeadlines, 1, {0, 0, 0, 3}, kMsgViewIndustries, false, 4, 1, {0, 0, 0, 3}},
        {"view securities", kJobNone, 0, {0, 0, 0, 0}, kMsgViewSecurities, false, 0, 0, {0, 0, 0, 0}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSchedulerFixture f;
        f.Select(c.code, c.running);
        // The states are put in directly, so a case can begin in mid-run without any step being
        // taken. That lets the check below show that handling a message steps no job.
        f.sectors.state = c.states[0];
        f.industries.state = c.states[1];
        f.securities.state = c.states[2];
        f.headlines.state = c.states[3];

        EXPECT_EQ(f.scheduler.HandleThreadMessage(c.message), c.handled);
        EXPECT_EQ(f.scheduler.JobCode(), c.codeAfter);
        EXPECT_EQ(f.scheduler.Running(), c.runningAfter);
        EXPECT_EQ(f.States(), c.statesAfter);
        EXPECT_EQ(f.Steps(), (CCounts{0, 0, 0, 0}));
        EXPECT_TRUE(f.sound.played.empty());
    }
}

// Without an open main list the message still counts as handled, but the row stays where it is.
// The two bars keep their rows in both cases.
TEST(JobScheduler, ClearEmptiesTheMainListOnly)
{
    for (bool mainOpen : {true, false}) {
        SCOPED_TRACE(mainOpen ? "main list open" : "no headline window");
        CSchedulerFixture f;
        f.FillBars();
        f.lists.main.AppendRow({"IBM", "9:30", "IBM buys", "", 0, ""});
        f.lists.mainOpen = mainOpen;
        EXPECT_TRUE(f.scheduler.HandleThreadMessage(kMsgClearMainList));
        EXPECT_EQ(f.lists.main.RowCount(), mainOpen ? 0 : 1);
        EXPECT_EQ(f.lists.notify.RowCount(), 1);
        EXPECT_EQ(f.lists.custom.RowCount(), 1);
    }
}

// This sound is played while the message is handled, without an idle pass, and as sync, where the
// alerts of the bars use async.
TEST(JobScheduler, PlaySoundPlaysDownSynchronously)
{
    CSchedulerFixture f;
    f.Select(kJobHeadlines, 1);
    EXPECT_TRUE(f.scheduler.HandleThreadMessage(kMsgPlaySound));
    EXPECT_EQ(f.sound.played, std::vector<std::string>{"sync:Down.wav"});
    EXPECT_EQ(f.scheduler.JobCode(), kJobHeadlines);
    EXPECT_EQ(f.Steps(), (CCounts{0, 0, 0, 0}));
}

// The start sets the sector state to 1 and one pass makes it 2. The run message then gives two
// passes to the headline job while the sector state waits at 2. The second start selects the job
// again without resetting it, and two more passes take it to 3 and then to 0, where it is
// finished: three steps in all.
TEST(JobScheduler, InterruptedDirectoryRunResumesFromItsStateWhenItsButtonIsPressed)
{
    CSchedulerFixture f;
    f.scheduler.HandleThreadMessage(kMsgStartSectorDir);
    f.scheduler.OnIdle(2);
    ASSERT_EQ(f.sectors.state, 2);

    f.scheduler.HandleThreadMessage(kMsgRun);
    f.scheduler.OnIdle(2);
    f.scheduler.OnIdle(3);
    EXPECT_EQ(f.Steps(), (CCounts{1, 0, 0, 2}));
    EXPECT_EQ(f.sectors.state, 2); // kept while another job runs

    f.scheduler.HandleThreadMessage(kMsgStartSectorDir);
    EXPECT_EQ(f.scheduler.JobCode(), kJobSectorDirectory);
    EXPECT_EQ(f.sectors.state, 2); // not started over
    f.scheduler.OnIdle(2);
    EXPECT_EQ(f.sectors.state, 3);
    f.scheduler.OnIdle(3);
    EXPECT_EQ(f.sectors.state, 0);
    EXPECT_EQ(f.Steps(), (CCounts{3, 0, 0, 2}));

    // Run again: the headline job goes on from where it was paused.
    f.scheduler.HandleThreadMessage(kMsgRun);
    f.scheduler.OnIdle(2);
    EXPECT_EQ(f.headlines.state, 3);
}

TEST(JobScheduler, CurrentJobWaitingFollowsTheCurrentJobOnly)
{
    CSchedulerFixture f;
    // Both jobs report waiting for the whole test, so each changed answer below comes from the
    // choice of the current job and from the running flag alone.
    f.industries.waiting = true;
    f.headlines.waiting = true;
    EXPECT_FALSE(f.scheduler.CurrentJobWaiting());
    f.Select(kJobSectorDirectory, 0);
    EXPECT_FALSE(f.scheduler.CurrentJobWaiting());
    f.Select(kJobIndustryDirectory, 0);
    EXPECT_TRUE(f.scheduler.CurrentJobWaiting());
    f.Select(kJobHeadlines, 0);
    EXPECT_FALSE(f.scheduler.CurrentJobWaiting()); // paused: nothing to wait for
    f.scheduler.HandleThreadMessage(kMsgRun);
    EXPECT_TRUE(f.scheduler.CurrentJobWaiting());
}

// OnRun is called once for each of the two run messages, the second after a stop. The sleep time
// is asked of the current job only, so it reads 0 before the first run and while the headline job
// is paused.
TEST(JobScheduler, RunTellsTheHeadlineJobAndItsSleepIsTheCurrentJobs)
{
    CSchedulerFixture f;
    f.headlines.sleepMs = 1500;
    EXPECT_EQ(f.scheduler.CurrentJobSleepMs(), 0);
    f.scheduler.HandleThreadMessage(kMsgRun);
    EXPECT_EQ(f.headlines.runs, 1);
    EXPECT_EQ(f.scheduler.CurrentJobSleepMs(), 1500);
    f.scheduler.HandleThreadMessage(kMsgStop);
    EXPECT_EQ(f.scheduler.CurrentJobSleepMs(), 0); // paused: nothing to sleep for
    f.scheduler.HandleThreadMessage(kMsgRun);
    EXPECT_EQ(f.headlines.runs, 2);
}

TEST(JobScheduler, APassRunsOnThroughTheScanOfAQuotePage)
{
    struct CCase
    {
        int code;
        int state; // before the pass
        int maxSteps;
        int steps; // taken: on while the headline job is left in a scan state (7 to 15)
    };
    // From state 6 the first step leaves the job in 7, a scan state, so the pass goes on until it
    // reaches 16: ten steps. A limit of 4 ends the same run early, in state 10. From 15 a single
    // step already leaves the scan. The sector job takes one step even from state 7, since the
    // rule holds for the headline job alone.
    const CCase cases[] = {
        {kJobHeadlines, 0, 100, 1},       {kJobHeadlines, 6, 100, 10}, {kJobHeadlines, 6, 4, 4},
        {kJobHeadlines, 15, 100, 1},      {kJobHeadlines, 16, 100, 1}, {kJobHeadlines, 8, 1, 1},
        {kJobSectorDirectory, 7, 100, 1},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " from state " + std::to_string(c.state));
        CSchedulerFixture f;
        f.Select(c.code, 1);
        f.headlines.state = c.state;
        f.sectors.state = c.state;
        // The idle count rule holds here too: a count of 1 takes no step, so the next call still
        // starts from the state of the case.
        EXPECT_EQ(f.scheduler.OnIdleRun(1, c.maxSteps), 0);
        EXPECT_EQ(f.scheduler.OnIdleRun(2, c.maxSteps), c.steps);
        EXPECT_EQ(c.code == kJobHeadlines ? f.headlines.steps : f.sectors.steps, c.steps);
    }
}

/*
 * Runs a CIdleDriver over a CJobScheduler with stub jobs and fake ports, to see when it steps a
 * job and whether timers get their turn between slices. Each test builds the jobs, the scheduler
 * and the driver in that order, sends kMsgRun, calls Wake and lets the Qt event loop do the
 * stepping while it waits. The pauses are measured on the steady clock, not the fake one.
 */
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "FakePorts.h"
#include "core/app/JobCodes.h"
#include "core/app/JobScheduler.h"
#include "gui/app/IdleDriver.h"

namespace {
// Fills the scheduler's three directory places, one object for all of them; Start refuses, so only
// the headline job has work.
class CIdleDirectoryJob : public CDirectoryJob
{
public:
    void Step() override {}
    int State() const override { return 0; }
    bool WaitingForTransfer() const override { return false; }
    bool Start() override { return false; }
};

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A headline job that, after each step, must wait pauseMs before its next request.
class CSleepingJob : public CJob
{
public:
    void Step() override
    {
        ++steps;
        // Counted from this step, not from the previous due time, so a late step is not followed
        // by a burst to catch up.
        dueAtMs = NowMs() + pauseMs;
    }
    int State() const override { return 5; }
    bool WaitingForTransfer() const override { return false; }
    // An overdue job reports 0, not a negative wait: due at 1100, it gives 70 at 1030 and 0 at
    // 1150.
    std::int64_t SleepMs() const override { return std::max<std::int64_t>(0, dueAtMs - NowMs()); }
    void OnRun() override { ++runs; }

    std::int64_t pauseMs = 0;
    std::int64_t dueAtMs = 0;
    long steps = 0;
    int runs = 0;
};

// A headline job that always has work and wakes the driver at every step, as ended transfers do.
class CWakingJob : public CJob
{
public:
    void Step() override
    {
        if (driver) {
            driver->Wake();
        }
    }
    int State() const override { return 5; }
    bool WaitingForTransfer() const override { return false; }

    // Set after construction, since the driver needs the scheduler, which needs this job first.
    CIdleDriver* driver = nullptr;
};
} // namespace

class IdleDriverTest : public QObject
{
    Q_OBJECT
private slots:
    void ASleepingJobIsSteppedOnlyWhenItsTimeComes()
    {
        CIdleDirectoryJob directory;
        CSleepingJob job;
        CFakeLists lists;
        CFakeSound sound;
        CFakeClock clock;
        CJobScheduler scheduler({directory, directory, directory, job}, lists, sound, clock);
        CIdleDriver driver(scheduler, sound, lists);

        job.pauseMs = 100;
        // Left at 0, the first step would be due at once.
        job.dueAtMs = NowMs() + 100;
        scheduler.HandleThreadMessage(kMsgRun);
        QCOMPARE(job.runs, 1);
        driver.Wake();
        QTest::qWait(600);
        // Woken about every 100 ms, not spinning: a spinning driver steps millions of times in that while.
        QVERIFY2(job.steps >= 1 && job.steps <= 20, QByteArray::number(qlonglong(job.steps)));

        job.pauseMs = 0;
        driver.Wake();
        QTRY_VERIFY(job.steps > 1000);
        scheduler.HandleThreadMessage(kMsgStop);
        QCOMPARE(scheduler.CurrentJobSleepMs(), std::int64_t(0));
    }

    void WakeUpsQueuedDuringASliceLeaveDueTimersTheirTurn()
    {
        CIdleDirectoryJob directory;
        CWakingJob job;
        CFakeLists lists;
        CFakeSound sound;
        CFakeClock clock;
        CJobScheduler scheduler({directory, directory, directory, job}, lists, sound, clock);
        CIdleDriver driver(scheduler, sound, lists);
        job.driver = &driver;

        // A timer that is always due: it fires at every turn the event loop gives timers.
        QTimer tick;
        tick.setInterval(0);
        int ticks = 0;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        int slices = 0;
        int backToBack = 0;
        // No tick count equals -1, so the first slice can't count as back to back.
        int ticksAtLastSlice = -1;
        connect(&driver, &CIdleDriver::sliceRan, [&] {
            ++slices;
            // An unchanged count means no timer fired since the previous slice: slices at ticks 3,
            // 4, 4 give one back to back.
            if (ticks == ticksAtLastSlice) {
                ++backToBack;
            }
            ticksAtLastSlice = ticks;
        });
        tick.start();
        scheduler.HandleThreadMessage(kMsgRun);
        driver.Wake();
        QTRY_VERIFY(slices >= 20);
        scheduler.HandleThreadMessage(kMsgStop);
        QCOMPARE(backToBack, 0);
    }
};

QTEST_MAIN(IdleDriverTest)
#include "IdleDriverTest.moc"

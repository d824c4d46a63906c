#pragma once

#include <ctime>

#include "core/app/Job.h"
#include "core/app/JobCodes.h"

class CStoreHealth;
class IClock;
class IHeadlineLists;
class ISoundPlayer;

// The job code, the running flag and the alert-sound times, with the idle rule and the thread messages
// that start and stop jobs. The four jobs are owned by the application.
class CJobScheduler final : public IJobControl
{
public:
    struct CJobs
    {
        CDirectoryJob& sectors;
        CDirectoryJob& industries;
        CDirectoryJob& securities;
        CJob& headlines;
    };

    CJobScheduler(CJobs jobs, IHeadlineLists& lists, ISoundPlayer& sound, const IClock& clock);

    // One idle pass: nothing for counts 0 and 1, then the alert sounds when due, then one step.
    void OnIdle(long count);
    // One idle pass whose step may be followed by more, up to maxSteps in all, while the headline job scans a
    // quote page: such a step touches nothing outside the job, so the sounds, the store and the job need not be
    // checked again before the next one. Returns the steps taken.
    int OnIdleRun(long count, int maxSteps);
    // Handles the messages that act on jobs, the main list and the sound; false for the three
    // View messages, which open windows and are the window side's.
    bool HandleThreadMessage(int message);

    int JobCode() const override { return m_jobCode; }
    void SetJobCode(int code) override { m_jobCode = code; }
    int Running() const { return m_running; }

    // A job is current: the idle driver keeps stepping.
    bool JobCurrent() const;
    // The current job waits for a transfer: the idle driver may sleep until woken.
    bool CurrentJobWaiting() const;
    // How long the current job has nothing to do, in milliseconds (0: step now, or no job is current).
    std::int64_t CurrentJobSleepMs() const;

    bool AlertSoundOn() const { return m_alertSoundOn; }
    int AlertInterval() const { return m_alertInterval; }
    void SetAlertSound(bool on, int intervalSeconds);

    // While the store takes no writes, no job steps: each waits, and PollStore re-checks, also while no job
    // runs, so that a server lost under a dialog is connected again.
    void SetStoreHealth(CStoreHealth* health) { m_health = health; }
    bool StorePaused() const;
    void PollStore();

private:
    CJob* CurrentJob() const;
    void AlertWhenDue(int rows, std::time_t& lastTime, const char* sound);

    CJobs m_jobs;
    IHeadlineLists& m_lists;
    ISoundPlayer& m_sound;
    const IClock& m_clock;
    int m_jobCode = kJobNone;
    int m_running = 0;
    std::time_t m_lastDownTime = 0;
    std::time_t m_lastNotifyTime = 0;
    CStoreHealth* m_health = nullptr;
    bool m_alertSoundOn = true;
    int m_alertInterval = 10;
};

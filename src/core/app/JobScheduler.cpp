/*
 * Chooses the one job that steps on an idle pass and turns thread messages into changes of that
 * choice. The messages set the job code and the running flag; an idle pass plays due alerts, looks
 * the job up from those two values and steps it unless the store is paused. The job code can also
 * be changed from outside through SetJobCode, so the job is looked up afresh on each pass. The
 * queries about waiting and sleeping use the same lookup, so they speak of the job the next pass
 * would step.
 */
#include "core/app/JobScheduler.h"

#include "core/headlines/QuotePageScanner.h"
#include "core/ports/IClock.h"
#include "core/ports/IHeadlineList.h"
#include "core/ports/ISoundPlayer.h"
#include "core/storage/StoreHealth.h"

CJobScheduler::CJobScheduler(CJobs jobs, IHeadlineLists& lists, ISoundPlayer& sound, const IClock& clock)
    : m_jobs(jobs), m_lists(lists), m_sound(sound), m_clock(clock)
{
}

// The times of the last sounds are kept, so a new interval also counts from a sound already
// played.
void CJobScheduler::SetAlertSound(bool on, int intervalSeconds)
{
    m_alertSoundOn = on;
    m_alertInterval = intervalSeconds;
}

void CJobScheduler::AlertWhenDue(int rows, std::time_t& lastTime, const char* sound)
{
    if (rows <= 0) {
        return;
    }
    std::time_t now = m_clock.Now();
    // Strictly more than the interval: with 10 seconds and a sound at 100, 110 is silent and 111
    // plays. The time moves only when a sound plays.
    if (now - lastTime > m_alertInterval) {
        lastTime = now;
        m_sound.PlayAsync(sound);
    }
}

void CJobScheduler::OnIdle(long count)
{
    OnIdleRun(count, 1);
}

int CJobScheduler::OnIdleRun(long count, int maxSteps)
{
    // A synchronous sound holds the whole pass, as one that blocked the thread would: an alert would cut it
    // short and the job must not run on before it has ended.
    if (count < 2 || m_sound.SyncPending()) {
        return 0;
    }
    // Comes before the job and store checks, so alerts sound even with no job current or the store
    // paused. Each list has its own last time, so one sound does not delay the other.
    if (m_alertSoundOn) {
        IHeadlineList* notify = m_lists.NotifyList();
        IHeadlineList* custom = m_lists.CustomList();
        AlertWhenDue(notify ? notify->RowCount() : 0, m_lastDownTime, "Down.wav");
        AlertWhenDue(custom ? custom->RowCount() : 0, m_lastNotifyTime, "Notify.wav");
    }
    CJob* job = CurrentJob();
    // A paused store is polled here, and if it is back the job steps in this same pass.
    if (!job || (StorePaused() && !m_health->Poll())) {
        return 0;
    }
    int steps = 0;
    do {
        // Each run gets what is left of the budget: if 40 of 100 steps are taken, the next run may
        // take 60. The state is read again after it, so the loop ends when the scan does. At least
        // one run is made, whatever maxSteps is.
        steps += job->StepRun(maxSteps - steps);
    } while (steps < maxSteps && job == &m_jobs.headlines && IsQuoteScanState(job->State()));
    return steps;
}

bool CJobScheduler::StorePaused() const
{
    return m_health && m_health->Paused();
}

void CJobScheduler::PollStore()
{
    if (m_health) {
        m_health->Poll();
    }
}

CJob* CJobScheduler::CurrentJob() const
{
    switch (m_jobCode) {
    case kJobSectorDirectory:
        return &m_jobs.sectors;
    case kJobIndustryDirectory:
        return &m_jobs.industries;
    case kJobSecurityDirectory:
        return &m_jobs.securities;
    case kJobHeadlines:
        // The running flag gates the headline job alone.
        return m_running == 1 ? &m_jobs.headlines : nullptr;
    default:
        return nullptr;
    }
}

bool CJobScheduler::JobCurrent() const
{
    return CurrentJob() != nullptr;
}

bool CJobScheduler::CurrentJobWaiting() const
{
    CJob* job = CurrentJob();
    // A paused store counts as waiting too, since no job may step until it is back.
    return job && (job->WaitingForTransfer() || StorePaused());
}

std::int64_t CJobScheduler::CurrentJobSleepMs() const
{
    CJob* job = CurrentJob();
    return job ? job->SleepMs() : 0;
}

bool CJobScheduler::HandleThreadMessage(int message)
{
    // A directory button starts its idle job, and also makes a run that another job interrupted current
    // again, so that it resumes where it was instead of staying paused for good.
    auto startDirectory = [this](CDirectoryJob& job, int code) {
        job.Start();
        m_jobCode = code;
    };
    switch (message) {
    case kMsgStartSectorDir:
        startDirectory(m_jobs.sectors, kJobSectorDirectory);
        return true;
    case kMsgStartIndustryDir:
        startDirectory(m_jobs.industries, kJobIndustryDirectory);
        return true;
    case kMsgStartSecurityDir:
        startDirectory(m_jobs.securities, kJobSecurityDirectory);
        return true;
    case kMsgRun:
        // A directory job under way loses its turn here but keeps its state.
        m_jobCode = kJobHeadlines;
        m_running = 1;
        m_jobs.headlines.OnRun();
        return true;
    case kMsgStop:
        // The job code stays, so a directory job that is current goes on stepping after Stop.
        m_running = 0;
        m_jobs.headlines.OnStop();
        return true;
    case kMsgClearMainList:
        if (IHeadlineList* main = m_lists.MainList()) {
            main->DeleteAll();
        }
        return true;
    case kMsgPlaySound:
        m_sound.PlaySync("Down.wav");
        return true;
    default:
        return false;
    }
}

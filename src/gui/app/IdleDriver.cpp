#include "gui/app/IdleDriver.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <algorithm>
#include <cstdint>

#include "core/app/JobScheduler.h"
#include "core/ports/IHeadlineList.h"
#include "core/ports/ISoundPlayer.h"

namespace {
constexpr qint64 kSliceNs = 8'000'000;
constexpr int kStepsPerPass = 4096; // scan steps of a few nanoseconds each, so a pass stays in microseconds
constexpr int kAlertTickMs = 250;
constexpr int kBlockRetryMs = 50;
constexpr int kStoreCheckMs = 250;

bool IsUserEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}
} // namespace

CIdleDriver::CIdleDriver(CJobScheduler& scheduler, ISoundPlayer& sound, IHeadlineLists& lists, QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_sound(sound), m_lists(lists)
{
    m_slice.setSingleShot(true);
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, &CIdleDriver::RunSlice);
    m_alerts.setInterval(kAlertTickMs);
    connect(&m_alerts, &QTimer::timeout, this, &CIdleDriver::AlertTick);
    m_blockRetry.setSingleShot(true);
    m_blockRetry.setInterval(kBlockRetryMs);
    connect(&m_blockRetry, &QTimer::timeout, this, &CIdleDriver::Reschedule);
    m_sleep.setSingleShot(true);
    connect(&m_sleep, &QTimer::timeout, this, &CIdleDriver::WakeUp);
    m_storeCheck.setSingleShot(true);
    m_storeCheck.setInterval(kStoreCheckMs);
    connect(&m_storeCheck, &QTimer::timeout, this, &CIdleDriver::StoreTick);
    qApp->installEventFilter(this);
}

CIdleDriver::~CIdleDriver()
{
    qApp->removeEventFilter(this);
}

bool CIdleDriver::eventFilter(QObject* watched, QEvent* event)
{
    if (IsUserEvent(event->type())) {
        ResetCount();
        Wake();
    }
    return QObject::eventFilter(watched, event);
}

void CIdleDriver::Wake()
{
    // Every ended transfer wakes the driver, several within one slice. One queued wake-up is enough: each would run
    // a slice of its own, back to back in one turn of the event loop, holding timers, painting and input back.
    if (!m_wakeQueued.exchange(true)) {
        QMetaObject::invokeMethod(this, "WakeUp", Qt::QueuedConnection);
    }
}

void CIdleDriver::WakeUp()
{
    // Cleared before the job is asked, so a transfer that ends from here on queues a wake-up again; an exchange, not
    // a store, so that what the wakes it stood for made visible is seen here.
    m_wakeQueued.exchange(false);
    // A slice that used its whole time leaves the next one to the timers, which run it after those already due;
    // running it here would hold them back for a second slice.
    if (m_slice.isActive()) {
        return;
    }
    // Straight into a slice: a transfer just ended and the job is waiting for exactly this.
    if (!m_inPass && !Blocked() && JobRuns()) {
        RunSlice();
    } else {
        Reschedule();
    }
}

bool CIdleDriver::Blocked() const
{
    return m_inPass || m_sound.SyncPending() || QApplication::activeModalWidget() != nullptr ||
           QApplication::activePopupWidget() != nullptr;
}

bool CIdleDriver::JobRuns() const
{
    return m_scheduler.JobCurrent() && !m_scheduler.CurrentJobWaiting() && m_scheduler.CurrentJobSleepMs() == 0;
}

bool CIdleDriver::AlertsDue() const
{
    if (!m_scheduler.AlertSoundOn()) {
        return false;
    }
    IHeadlineList* notify = m_lists.NotifyList();
    IHeadlineList* custom = m_lists.CustomList();
    return (notify && notify->RowCount() > 0) || (custom && custom->RowCount() > 0);
}

void CIdleDriver::Reschedule()
{
    if (m_inPass) {
        return;
    }
    bool jobRuns = JobRuns();
    const std::int64_t sleepMs = m_scheduler.JobCurrent() ? m_scheduler.CurrentJobSleepMs() : 0;
    if (sleepMs > 0) {
        m_sleep.start(static_cast<int>(std::min<std::int64_t>(sleepMs, 24 * 60 * 60 * 1000)));
    } else {
        m_sleep.stop();
    }
    if (m_scheduler.StorePaused() && !m_storeCheck.isActive()) {
        m_storeCheck.start();
    }
    if (Blocked()) {
        if (jobRuns || AlertsDue()) {
            m_blockRetry.start();
        }
        return;
    }
    if (jobRuns) {
        m_slice.start();
    }
    // While a job runs its passes sound the alerts; otherwise the slow timer does.
    bool alerts = AlertsDue() && !jobRuns;
    if (alerts && !m_alerts.isActive()) {
        m_alerts.start();
    } else if (!alerts) {
        m_alerts.stop();
    }
}

void CIdleDriver::RunSlice()
{
    if (Blocked()) {
        Reschedule();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // The scan steps run on within a pass, so a pass is worth a clock read: a single store may take
    // milliseconds. A step that opens a message box runs its own event loop inside the pass; a step that
    // queues sounds ends the slice.
    while (JobRuns() && !m_sound.SyncPending()) {
        RunPass();
        if (clock.nsecsElapsed() >= kSliceNs) {
            break;
        }
    }
    emit sliceRan();
    Reschedule();
}

void CIdleDriver::RunPass()
{
    m_inPass = true;
    m_scheduler.OnIdleRun(m_count++, kStepsPerPass);
    m_inPass = false;
    ++m_passes;
    if (!m_afterPass.empty()) {
        std::vector<std::function<void()>> work;
        work.swap(m_afterPass);
        for (auto& piece : work) {
            piece();
        }
    }
}

void CIdleDriver::StoreTick()
{
    // The store's own message box may open here; no pass is running, so no step is cut in two.
    if (!m_inPass) {
        m_scheduler.PollStore();
    }
    Reschedule();
}

void CIdleDriver::AlertTick()
{
    if (Blocked()) {
        Reschedule();
        return;
    }
    // An idle burst: the first two passes of a burst are the platform's own.
    do {
        RunPass();
    } while (m_count < 3);
    Reschedule();
}

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <vector>

class CJobScheduler;
class ISoundPlayer;
class IHeadlineLists;

// Decides when the idle rule runs. While a job is current, passes run back to back for about 8 ms per
// event-loop turn; while the current job waits for a transfer or sleeps until a time (every request it could
// make must wait), a single-shot timer wakes it then; while no job is current, nothing spins:
// only a slow timer for the alert sounds (while a bar list holds rows) and Wake() bring passes back.
// No pass runs inside a pass, while a modal window is open or while synchronous sounds play.
class CIdleDriver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CIdleDriver)
public:
    CIdleDriver(CJobScheduler& scheduler, ISoundPlayer& sound, IHeadlineLists& lists, QObject* parent = nullptr);
    ~CIdleDriver() override;

    // There may be work again; safe to call from any thread.
    void Wake();
    // An event that is not the driver's own arrived: the next pass counts from 0 again.
    void ResetCount() { m_count = 0; }
    long Count() const { return m_count; }
    // A step that shows a message box runs the event loop inside its pass; work that must not interleave
    // with the step (a thread message) waits for the pass to end.
    bool InPass() const { return m_inPass; }
    void AfterPass(std::function<void()> work) { m_afterPass.push_back(std::move(work)); }
    long PassesRun() const { return m_passes; }

signals:
    // A slice of passes has run; what a job changed can be shown now.
    void sliceRan();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Q_INVOKABLE void WakeUp();
    void Reschedule();
    void RunSlice();
    void AlertTick();
    void StoreTick();
    void RunPass();
    bool Blocked() const;
    bool AlertsDue() const;
    // A job is current, does not wait for a transfer and has work now.
    bool JobRuns() const;

    CJobScheduler& m_scheduler;
    ISoundPlayer& m_sound;
    IHeadlineLists& m_lists;
    QTimer m_slice;      // zero interval: the next turn of the event loop
    QTimer m_alerts;     // slow: the alert sounds while no job is current
    QTimer m_blockRetry; // while a modal window or a sound holds passes back
    QTimer m_sleep;      // while the current job has nothing to do before a time
    QTimer m_storeCheck; // while the store takes no writes: its re-checks
    // A wake-up waits in the event queue; the next Wake() adds none.
    std::atomic<bool> m_wakeQueued{false};
    long m_count = 0;
    long m_passes = 0;
    bool m_inPass = false;
    std::vector<std::function<void()>> m_afterPass;
};

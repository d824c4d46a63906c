/*
 * A worker thread wakes every m_intervalMs, lets m_file follow the file under its path and runs
 * one passive checkpoint on its own connection. The stop flag, the run count and the last result
 * are shared with callers under m_mutex; m_failing belongs to the worker alone.
 */
#include "core/storage/WalCheckpointer.h"

#include <chrono>

#include "core/log/LogFile.h"
#include "core/storage/Database.h"

CWalCheckpointer::CWalCheckpointer(CLogFile& log, std::string connectionTemplate, std::string password,
                                   std::string path, int intervalMs)
    : m_log(log), m_connection(log, std::move(connectionTemplate), std::move(password)), m_file(std::move(path)),
      m_intervalMs(intervalMs)
{
}

CWalCheckpointer::~CWalCheckpointer()
{
    {
        // Set under the mutex so that the worker cannot miss the wake-up between testing m_stop
        // and going to sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool CWalCheckpointer::Start(CDatabase& db)
{
    // The connection is opened before db's settings change, so a failure leaves them as they were.
    // A second call while the thread exists also returns false.
    if (m_thread.joinable() || !m_file.Open(m_connection)) {
        return false;
    }
    db.Primary().SetAutoCheckpoint(kBackstopPages);
    db.Secondary().SetAutoCheckpoint(kBackstopPages);
    m_thread = std::thread([this] { Run(); });
    return true;
}

std::uint64_t CWalCheckpointer::Runs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runs;
}

CWalCheckpointer::CResult CWalCheckpointer::LastResult() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_last;
}

CWalCheckpointer::CResult CWalCheckpointer::Checkpoint()
{
    CResult result;
    std::int32_t busy = 0;
    result.ran = m_connection.Probe("PRAGMA wal_checkpoint(PASSIVE)") && m_connection.BindLong(1, &busy) &&
                 m_connection.BindLong(2, &result.logFrames) && m_connection.BindLong(3, &result.copiedFrames) &&
                 m_connection.Fetch();
    // Reached after a failed step too, so that the read is ended before the next round's Probe.
    m_connection.EndRead();
    result.busy = busy != 0;
    return result;
}

void CWalCheckpointer::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait_for(lock, std::chrono::milliseconds(m_intervalMs), [this] { return m_stop; });
        if (m_stop) {
            return;
        }
        // Released for the disk work, so that Runs, LastResult and the destructor's setting of
        // m_stop do not wait for it.
        lock.unlock();
        // A missing file is the store health's to tell, as is a failure that goes on: one line for each run of them.
        CResult result;
        if (m_file.Follow(m_connection) != CFollowedFile::EFollow::Missing) {
            result = Checkpoint();
            if (!result.ran && !m_failing) {
                m_log.Write("checkpoint of " + m_file.Path() + " failed: " + m_connection.LastError() + "\n");
            }
            m_failing = !result.ran;
        }
        lock.lock();
        // A round that found the file missing counts too; its result is the default one, with ran
        // false.
        ++m_runs;
        m_last = result;
    }
}

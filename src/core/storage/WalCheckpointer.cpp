#include "core/storage/WalCheckpointer.h"

#include <sys/stat.h>

#include <chrono>

#include "core/log/LogFile.h"
#include "core/storage/Database.h"

CWalCheckpointer::CWalCheckpointer(CLogFile& log, std::string connectionTemplate, std::string password,
                                   std::string path, int intervalMs)
    : m_log(log), m_connection(log, connectionTemplate, password),
      m_hold(log, std::move(connectionTemplate), std::move(password)), m_path(std::move(path)), m_intervalMs(intervalMs)
{
}

CWalCheckpointer::~CWalCheckpointer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // A connection closes only outside a transaction; the last to close takes the log away.
    m_hold.Rollback();
}

bool CWalCheckpointer::Start(CDatabase& db)
{
    if (m_thread.joinable() || !OpenConnection()) {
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

bool CWalCheckpointer::OpenConnection()
{
    struct stat info = {};
    // Never connect to a missing file: the driver would make an empty database there.
    if (::stat(m_path.c_str(), &info) != 0 || !m_connection.Connect(m_path)) {
        return false;
    }
    // A hold that cannot open only leaves the log to start again at the commits; the checkpoints go on.
    m_hold.Connect(m_path);
    m_device = info.st_dev;
    m_inode = info.st_ino;
    return true;
}

bool CWalCheckpointer::FollowFile()
{
    struct stat info = {};
    const bool present = ::stat(m_path.c_str(), &info) == 0;
    if (m_connection.Connected() && present && info.st_dev == m_device && info.st_ino == m_inode) {
        return true;
    }
    m_connection.Disconnect();
    m_hold.Rollback();
    m_hold.Disconnect();
    m_holding = false;
    m_lettingGo = false;
    m_previous = CResult();
    return present && OpenConnection();
}

CWalCheckpointer::CResult CWalCheckpointer::Checkpoint()
{
    CResult result;
    std::int32_t busy = 0;
    result.ran = m_connection.Probe("PRAGMA wal_checkpoint(PASSIVE)") && m_connection.BindLong(1, &busy) &&
                 m_connection.BindLong(2, &result.logFrames) && m_connection.BindLong(3, &result.copiedFrames) &&
                 m_connection.Fetch();
    m_connection.EndRead();
    result.busy = busy != 0;
    return result;
}

void CWalCheckpointer::Hold()
{
    // A read begun while frames of the log are not yet copied marks its end as this read's own: checkpoints copy no
    // further, and no commit can start the log again beneath it. The transaction keeps the read open once the
    // statement is done.
    m_hold.Rollback();
    if (m_hold.Connected() && m_hold.BeginTransaction() && m_hold.Probe("SELECT COUNT(*) FROM sqlite_master")) {
        std::int32_t count = 0;
        m_hold.BindLong(1, &count);
        m_hold.Fetch();
    }
    m_hold.EndRead();
}

CWalCheckpointer::CResult CWalCheckpointer::CheckpointAndHold()
{
    const bool held = m_holding;
    if (!held && !m_lettingGo) {
        Hold();
    }
    CResult result = Checkpoint();
    if (result.ran && result.logFrames > result.copiedFrames) {
        // Frames past the held read: held again from the log's end, and copied up to there.
        Hold();
        result = Checkpoint();
        m_holding = true;
    } else if (result.ran && m_lettingGo) {
        m_lettingGo = result.logFrames >= m_previous.logFrames;
    } else if (result.ran && !held) {
        // A read begun with the whole log copied holds nothing; commits since the last checkpoint left frames to copy.
        m_holding = result.logFrames != m_previous.logFrames || result.copiedFrames != m_previous.copiedFrames;
    } else if (result.ran && result.logFrames < m_previous.logFrames) {
        // The log started again: the read held nothing after all.
        m_holding = false;
    }
    if (result.ran && result.logFrames >= kRestartFrames) {
        // Let go and copied whole, and not held again before a commit has started the log again.
        m_hold.Rollback();
        m_holding = false;
        m_lettingGo = true;
        result = Checkpoint();
    }
    m_previous = result;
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
        lock.unlock();
        // A missing file is the store health's to tell, as is a failure that goes on: one line for each run of them.
        CResult result;
        if (FollowFile()) {
            result = CheckpointAndHold();
            if (!result.ran && !m_failing) {
                m_log.Write("checkpoint of " + m_path + " failed: " + m_connection.LastError() + "\n");
            }
            m_failing = !result.ran;
        }
        lock.lock();
        ++m_runs;
        m_last = result;
    }
}

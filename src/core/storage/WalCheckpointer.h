#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "core/storage/DbConnection.h"
#include "core/storage/FollowedFile.h"

class CDatabase;
class CLogFile;

// Copies a SQLite file's write-ahead log back into the file from a thread and a connection of its own, so that the
// disk syncs of a checkpoint (tens of milliseconds on a busy disk) never fall inside one of the window thread's
// commits. Its checkpoints are passive: they neither wait for nor hold back any reader or writer, and copy only
// what is committed. A file replaced under it is opened afresh; a removed one is let go until it is back.
// The log starts again from its beginning only at a commit that finds all of it copied, and that commit syncs the
// log's header (one disk flush, on the window thread): checkpoints come seconds apart so that it is rare. A
// checkpoint beside the commits never finds a pause while they come back to back: past kBackstopPages the
// program's own commits copy the rest, which keeps the log bounded.
class CWalCheckpointer final
{
public:
    static constexpr int kIntervalMs = 2000;
    static constexpr int kBackstopPages = 20000; // twenty times SQLite's own limit, 80 MB of 4 KB pages

    // What the last checkpoint answered: frames in the log and frames of it now in the file (-1 for both when
    // the file is not in WAL mode); busy when another connection's checkpoint was running.
    struct CResult
    {
        bool ran = false; // false: the statement failed or no connection was open
        bool busy = false;
        std::int32_t logFrames = -1;
        std::int32_t copiedFrames = -1;
    };

    CWalCheckpointer(CLogFile& log, std::string connectionTemplate, std::string password, std::string path,
                     int intervalMs = kIntervalMs);
    ~CWalCheckpointer();
    CWalCheckpointer(const CWalCheckpointer&) = delete;
    CWalCheckpointer& operator=(const CWalCheckpointer&) = delete;

    // Opens its connection, starts its thread and takes over the checkpoints of db's connections; false when the
    // file cannot be opened, and db's connections go on checkpointing themselves.
    bool Start(CDatabase& db);

    // Checkpoints run so far, and the answer of the last one.
    std::uint64_t Runs() const;
    CResult LastResult() const;

private:
    void Run();
    CResult Checkpoint();

    CLogFile& m_log;
    CDbConnection m_connection; // the worker's alone once it runs
    CFollowedFile m_file;
    int m_intervalMs;
    bool m_failing = false; // a failure was logged; the next is not

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::uint64_t m_runs = 0;
    CResult m_last;
    std::thread m_thread;
};

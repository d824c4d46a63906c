#pragma once

#include <ctime>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "core/storage/DbConnection.h"

class CDatabase;
class CLogFile;
class IClock;
class IPrompter;
class IStatusBar;

// Whether the store takes writes. A failed statement that the store recovers from (busy, read-only, I/O, a missing
// table, a corrupt file, a lost server connection) or the database file replaced or removed under the connection
// pauses the headline and directory jobs; a re-check every few seconds, or a reconnect with back-off, lets them go
// on by themselves. Each change of state is one log line and one status text; the user is told once, in one
// message box, for each pause that needs someone to act (not a lock, not a server that comes back by itself).
class CStoreHealth final
{
public:
    enum class EState
    {
        Writable,
        Busy,     // locked by another connection: retried soon
        ReadOnly, // the file or the connection takes no writes
        Gone,     // the file was removed
        Failing,  // I/O error, corrupt file, missing table
        Lost,     // the connection to the server went: both connections are opened again with back-off
    };

    static constexpr int kBusyRecheckSeconds = 1;
    static constexpr int kRecheckSeconds = 3;
    static constexpr int kFirstReconnectSeconds = 1; // doubled after each failed reconnect
    static constexpr int kLastReconnectSeconds = 60;

    CStoreHealth(CDatabase& db, CLogFile& log, IStatusBar& status, IPrompter& prompter, const IClock& clock);
    ~CStoreHealth();
    CStoreHealth(const CStoreHealth&) = delete;
    CStoreHealth& operator=(const CStoreHealth&) = delete;

    // Watches the file both connections have open (empty for a store that is not a file) and hears every
    // failed statement of both connections.
    void Watch(const std::string& path);

    // Before a store: false while paused; notices a file replaced, removed or made read-only.
    bool Writable();
    bool Paused() const { return m_state != EState::Writable; }
    // A failed statement of a connection on another thread, told here on the window thread.
    void HearFromThread(EDbFault fault, const std::string& message) { Heard(fault, message); }
    EState State() const { return m_state; }
    // The idle rule while paused: the message box when one is due, then the re-check when it is due. True when
    // the store takes writes again.
    bool Poll();

private:
    // From the connections: true when the failed statement is to be logged as it stands.
    bool Heard(EDbFault fault, const std::string& message);
    void Enter(EState state, const std::string& reason);
    int RecheckSeconds() const;
    std::string Name() const;
    bool FileReadOnly(const struct stat& info) const;
    void Recheck();
    void QuickCheck();

    CDatabase& m_db;
    CLogFile& m_log;
    IStatusBar& m_status;
    IPrompter& m_prompter;
    const IClock& m_clock;
    std::string m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    EState m_state = EState::Writable;
    std::string m_reason;
    std::string m_message; // of the message box
    std::time_t m_nextCheck = 0;
    int m_reconnectSeconds = kFirstReconnectSeconds;
    bool m_tellPending = false;
    bool m_told = false; // once per pause
    bool m_checking = false;
    bool m_quickChecked = false;
};

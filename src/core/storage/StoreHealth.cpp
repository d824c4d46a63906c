/*
 * Tracks whether the store can take writes and pauses the work that depends on it while it cannot.
 * Trouble arrives in two ways: as driver faults heard through a sink on both connections, and as
 * changes to the file that Writable sees. Both end in Enter, which sets the state, the next check
 * time and what the user is told. From then on Poll drives recovery: it shows a pending message
 * and, when the check time has come, runs Recheck, which reopens and probes the database and
 * passes a changed result back to Enter. Watch has to run first, since it installs the sink and
 * records which file is meant.
 */
#include "core/storage/StoreHealth.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "core/log/LogFile.h"
#include "core/ports/IClock.h"
#include "core/ports/IPrompter.h"
#include "core/ports/IStatusBar.h"
#include "core/storage/Database.h"
#include "core/storage/SchemaMigrations.h"
#include "core/storage/Statements.h"

namespace {
constexpr const char* kPausedText = " The headline and directory jobs wait until it can.";

// Faults without a state of their own, I/O errors and corruption among them, become Failing.
CStoreHealth::EState StateOf(EDbFault fault)
{
    switch (fault) {
    case EDbFault::Busy:
        return CStoreHealth::EState::Busy;
    case EDbFault::ReadOnly:
        return CStoreHealth::EState::ReadOnly;
    case EDbFault::Lost:
        return CStoreHealth::EState::Lost;
    default:
        return CStoreHealth::EState::Failing;
    }
}
} // namespace

CStoreHealth::CStoreHealth(CDatabase& db, CLogFile& log, IStatusBar& status, IPrompter& prompter, const IClock& clock)
    : m_db(db), m_log(log), m_status(status), m_prompter(prompter), m_clock(clock)
{
}

// The sinks capture this object, so they are cleared here; the database must therefore outlive it.
CStoreHealth::~CStoreHealth()
{
    m_db.Primary().SetFaultSink({});
    m_db.Secondary().SetFaultSink({});
}

// Device and inode together identify the file itself, so a different file later found under the
// same path can be told apart.
void CStoreHealth::Watch(const std::string& path)
{
    m_path = path;
    struct stat info = {};
    if (!m_path.empty() && ::stat(m_path.c_str(), &info) == 0) {
        m_device = info.st_dev;
        m_inode = info.st_ino;
    }
    auto sink = [this](EDbFault fault, const std::string& message) { return Heard(fault, message); };
    m_db.Primary().SetFaultSink(sink);
    m_db.Secondary().SetFaultSink(sink);
}

// Returns false for a fault that is dealt with here and true for one that leaves the state alone.
bool CStoreHealth::Heard(EDbFault fault, const std::string& message)
{
    if (m_checking) {
        return false; // the re-check reads the answers itself
    }
    if (fault == EDbFault::None || fault == EDbFault::Other) {
        return true;
    }
    Enter(StateOf(fault), message);
    return false;
}

// With mode 0444 no write bit is left and the file counts as read-only even for root; with 0644
// the mask leaves 0200 and access() decides.
bool CStoreHealth::FileReadOnly(const struct stat& info) const
{
    // The mode bits as well, since access() lets root write anything.
    return (info.st_mode & 0222) == 0 || ::access(m_path.c_str(), W_OK) != 0;
}

// Not a plain query: a problem found with the file changes the state at once, before a write is
// tried. Without a path there is no file to examine, and only reported faults count.
bool CStoreHealth::Writable()
{
    if (m_state != EState::Writable) {
        return false;
    }
    if (m_path.empty()) {
        return true;
    }
    struct stat info = {};
    if (::stat(m_path.c_str(), &info) != 0) {
        Enter(EState::Gone, "");
        return false;
    }
    // Connections opened earlier would still refer to the old file, so work stops until Recheck
    // has reopened them.
    if (info.st_dev != m_device || info.st_ino != m_inode) {
        Enter(EState::Failing, "the file was replaced by another");
        return false;
    }
    if (FileReadOnly(info)) {
        Enter(EState::ReadOnly, "the file is read-only");
        return false;
    }
    return true;
}

std::string CStoreHealth::Name() const
{
    return m_path.empty() ? "The database server" : m_path;
}

int CStoreHealth::RecheckSeconds() const
{
    switch (m_state) {
    case EState::Busy:
        return kBusyRecheckSeconds;
    case EState::Lost:
        return m_reconnectSeconds;
    default:
        return kRecheckSeconds;
    }
}

// Entering the current state again does nothing, so repeated faults neither fill the log nor push
// the next check back.
void CStoreHealth::Enter(EState state, const std::string& reason)
{
    if (state == m_state) {
        return;
    }
    const bool wasLost = m_state == EState::Lost;
    m_state = state;
    m_reason = reason;
    m_reconnectSeconds = kFirstReconnectSeconds;
    // RecheckSeconds reads m_state and m_reconnectSeconds, so both are set before this.
    m_nextCheck = m_clock.Now() + RecheckSeconds();
    std::string text;
    std::string status; // a shorter status text where the whole one would not fit
    switch (state) {
    case EState::Writable:
        text = Name() + (wasLost ? " is connected again." : " can be written again.");
        status = wasLost ? "database connected again" : "";
        // Cleared only on recovery, so a pause that moves from ReadOnly to Gone after its box was
        // shown does not open a second one.
        m_told = false;
        m_tellPending = false;
        m_quickChecked = false;
        break;
    case EState::Busy:
        m_log.Write("database busy: " + m_path + " (" + reason + "); the work is retried\n");
        m_status.SetStatusText("database busy");
        return;
    case EState::Lost:
        // A restart or a short cut mends itself: the status bar and the log say it, no box waits for a click.
        m_log.Write(Name() + " cannot be reached (" + reason + "); reconnecting." + kPausedText + "\n");
        m_status.SetStatusText("database reconnecting");
        return;
    case EState::ReadOnly:
        text = Name() + " cannot be written (" + reason + ")." + kPausedText;
        break;
    case EState::Gone:
        text = Name() + " was removed." + kPausedText;
        break;
    case EState::Failing:
        text = Name() + " cannot be used (" + reason + ")." + kPausedText;
        break;
    }
    m_log.Write(text + "\n");
    m_status.SetStatusText(status.empty() ? text : status);
    m_message = text;
    if (state != EState::Writable && !m_told) {
        m_tellPending = true;
    }
}

bool CStoreHealth::Poll()
{
    if (m_state == EState::Writable) {
        return true;
    }
    if (m_tellPending) {
        // Both flags change before the box opens, so a Poll made while it is up does not open
        // another.
        m_tellPending = false;
        m_told = true;
        m_prompter.Message(m_message, EPromptIcon::Exclamation);
    }
    if (m_state != EState::Writable && m_clock.Now() >= m_nextCheck) {
        Recheck();
    }
    return m_state == EState::Writable;
}

void CStoreHealth::Recheck()
{
    m_checking = true;
    EState next = EState::Writable;
    std::string reason;
    CDbConnection& primary = m_db.Primary();
    CDbConnection& secondary = m_db.Secondary();
    // A lost server connection, and a file put back, replaced or made writable again, are opened afresh by both
    // connections.
    bool reopen = m_state == EState::Lost;
    if (!m_path.empty()) {
        struct stat info = {};
        if (::stat(m_path.c_str(), &info) != 0) {
            next = EState::Gone;
        } else if (FileReadOnly(info)) {
            next = EState::ReadOnly;
            reason = "the file is read-only";
        } else if (m_state != EState::Busy) {
            // The file now at the path becomes the expected one; otherwise Writable would report
            // it as replaced again straight after recovery.
            m_device = info.st_dev;
            m_inode = info.st_ino;
            reopen = true;
        }
    }
    if (next == EState::Writable && reopen) {
        // The secondary is tried only once the primary is open, and the error is taken from
        // whichever failed.
        CDbConnection* failed = !primary.Reconnect() ? &primary : !secondary.Reconnect() ? &secondary : nullptr;
        if (failed) {
            next = m_state == EState::Lost ? EState::Lost : EState::Failing;
            reason = failed->LastError();
        }
    }
    // Cheap: a write that changes nothing, then the version row. After a lock only the read: a locked write
    // waits twice as long, and the job's own next write tells a lock that is still there.
    const bool wasBusy = m_state == EState::Busy;
    if (next == EState::Writable &&
        (wasBusy ? !primary.Probe(Sql::kNewsProbe.text)
                 : !primary.Probe(Sql::kWriteProbe.text) || ReadSchemaVersion(primary) < 0)) {
        next = StateOf(primary.LastFault());
        // Copied before QuickCheck, which runs on the same connection and may change its last
        // error.
        reason = primary.LastError();
        if (primary.LastFault() == EDbFault::Io || primary.LastFault() == EDbFault::Corrupt) {
            QuickCheck();
        }
    }
    m_checking = false;
    // Enter would ignore an unchanged state, so the next check is set here. The doubled wait,
    // capped at kLastReconnectSeconds, matters only while Lost: a first wait of n seconds becomes
    // 2n, then 4n.
    if (next == m_state) {
        m_reconnectSeconds = std::min(2 * m_reconnectSeconds, kLastReconnectSeconds);
        m_nextCheck = m_clock.Now() + RecheckSeconds();
        return;
    }
    Enter(next, reason);
}

// Runs while m_checking is still set, so a fault it raises does not change the state. Its result
// is only logged: the first row of the answer, or the driver's error when there is none.
void CStoreHealth::QuickCheck()
{
    // Seconds on a large file, so only once per pause and only after the driver spoke of I/O or corruption.
    if (m_quickChecked) {
        return;
    }
    m_quickChecked = true;
    std::vector<std::string> answer = m_db.ReadTexts(Sql::kQuickCheck, {}, 1, 256);
    m_log.Write("quick_check of " + m_path + ": " + (answer.empty() ? m_db.Primary().LastError() : answer.front()) +
                "\n");
}

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sql.h>

class CLogFile;

// A value for one '?' marker of a statement: a text, a 32-bit or a 64-bit integer. Always bound, never spliced.
class CDbValue final
{
public:
    CDbValue(std::string text) : m_isText(true), m_text(std::move(text)) {}
    CDbValue(const char* text) : m_isText(true), m_text(text) {}
    CDbValue(std::int32_t number) : m_isText(false), m_number(number) {}
    // Text the caller keeps, unchanged, until the statement has run: bound with no copy of its own, so that a
    // thread writing rows another thread made neither copies their texts nor frees them.
    static CDbValue Borrowed(std::string_view text)
    {
        CDbValue value(static_cast<std::int32_t>(0));
        value.m_isText = true;
        value.m_borrowed = true;
        value.m_view = text;
        return value;
    }
    // Milliseconds since 1970 and other values past 32 bits (a BIGINT column on a server).
    static CDbValue Big(std::int64_t number)
    {
        CDbValue value(static_cast<std::int32_t>(0));
        value.m_big = true;
        value.m_bigNumber = number;
        return value;
    }

    bool IsText() const { return m_isText; }
    bool IsBig() const { return m_big; }
    std::string_view Text() const { return m_borrowed ? m_view : std::string_view(m_text); }
    std::int32_t Number() const { return m_number; }
    std::int64_t BigNumber() const { return m_bigNumber; }

private:
    bool m_isText;
    bool m_big = false;
    bool m_borrowed = false;
    std::string m_text;
    std::string_view m_view;
    std::int32_t m_number = 0;
    std::int64_t m_bigNumber = 0;
};

using CDbParams = std::vector<CDbValue>;

// What kind of failure a statement met, from the driver's diagnostic: the kinds the store recovers from once the
// cause is gone, and everything else.
enum class EDbFault
{
    None,
    Lost,     // the connection to the server went (a restart, a cut network)
    Busy,     // locked by another connection
    ReadOnly, // the file or the connection takes no writes
    Io,       // the disk failed, is full, or the file cannot be opened
    NoTable,  // a table the program needs is missing
    Corrupt,  // not a database, or a damaged one
    Other,    // the statement's own fault (syntax, a constraint)
};

EDbFault ClassifyDbFault(const std::string& sqlState, const std::string& message);

// One ODBC connection holding exactly one current statement, replaced by every Execute. The program's fixed
// statements are prepared once per connection and kept with their parameter bindings (ExecutePrepared); every other
// text is prepared at each run.
class CDbConnection final
{
public:
    // connectionTemplate names the driver; "{path}" and "{password}" in it are replaced at Connect, and
    // "{{password}}" by the password in braces with each '}' doubled, as ODBC connection strings escape it.
    CDbConnection(CLogFile& log, std::string connectionTemplate, std::string password);
    ~CDbConnection();
    CDbConnection(const CDbConnection&) = delete;
    CDbConnection& operator=(const CDbConnection&) = delete;

    bool Connect(const std::string& path);
    // Closes and opens the same path again, as a file put back or replaced under the connection needs.
    bool Reconnect();
    void Disconnect();
    bool Connected() const { return m_connected; }
    // On a SQLite file in WAL mode: the length of the log, in pages, past which a commit copies it back into the file
    // (SQLite's automatic checkpoint, with its disk syncs, inside that commit); 0 never. Kept across Reconnect.
    void SetAutoCheckpoint(int pages);
    // Hears each failed Execute; it answers whether the failure is logged as it stands (a known fault is not).
    using CFaultSink = std::function<bool(EDbFault fault, const std::string& message)>;
    void SetFaultSink(CFaultSink sink) { m_sink = std::move(sink); }
    // Runs one statement; a failure writes the driver's message and the text to the log.
    bool Execute(const std::string& text, const CDbParams& params = {});
    // The same for a text that never changes (one of the catalogue's, never one built from values): prepared at its
    // first run and kept until the connection closes, so a statement run for every headline is not parsed each
    // time, nor its parameters bound again. A failed run fails as Execute's does and lets the handle go, so the next
    // run prepares it afresh.
    bool ExecutePrepared(std::string_view text, const CDbParams& params = {});
    // The same for a run whose failure the caller answers itself (a faster way that may be refused): nothing is
    // logged or counted as a failure.
    bool TryPrepared(std::string_view text, const CDbParams& params);
    // Runs a statement whose failure is an answer, not an error (does this table exist?): nothing is logged.
    bool Probe(const std::string& text);
    // The buffer is cut to capacity - 1 characters and stays untouched for NULL values and missing rows.
    bool BindText(int column, char* buffer, int capacity);
    bool BindLong(int column, std::int32_t* target);
    bool Fetch();
    // Lets go of the current statement's result once its rows are read: a driver may hold the whole of it.
    void EndRead() { FreeStatement(); }
    // Many inserts in one commit: a row by row commit costs a disk sync per row.
    bool BeginTransaction();
    // Inside a transaction that empties a table and fills it again: another copy's rebuild of it waits for this
    // one's commit, so two at once leave one set of rows (a file's write lock does this already). table is a
    // name of the program's, never outside input.
    bool LockForRebuild(const std::string& table);
    bool Commit();
    bool Rollback();

    // Whether the connection reaches a database server (PostgreSQL) rather than a file: its text is UTF-8,
    // converted from and to the program's Windows-1252 here, and statements may need that dialect.
    bool OnServer() const { return m_onServer; }
    // The driver's message for the last failed statement.
    const std::string& LastError() const { return m_lastError; }
    EDbFault LastFault() const { return m_lastFault; }
    // The rows the last INSERT, UPDATE or DELETE changed (an upsert's claim won or lost); -1 when unknown.
    std::int64_t RowsAffected() const;
    // The same for a write that begins with a WITH clause, which the SQLite driver counts as a query: on a file
    // SQLite's own count is read, which replaces the current statement.
    std::int64_t WriteChanges();
    // Counts the failed Execute calls, so a transaction knows whether a statement inside it failed.
    std::uint64_t FailureCount() const { return m_failures; }

private:
    // The driver fetches into a buffer of ours; the caller's buffer gets the value only when it is not NULL.
    struct CBinding
    {
        char* text = nullptr; // the caller's text buffer, or null for a number
        std::int32_t* number = nullptr;
        int capacity = 0;
        int fetchedCapacity = 0;
        std::unique_ptr<char[]> fetched;
        std::int32_t fetchedNumber = 0;
        SQLLEN indicator = 0;
    };

    // One '?' marker's value where the driver reads it at every run. A kept statement keeps its own, bound once: a
    // run copies the values in and binds again only a marker whose kind changed or whose text outgrew the buffer.
    struct CParamSlot
    {
        enum class EKind
        {
            Unbound,
            Text,
            Number,
            Big,
        };
        EKind kind = EKind::Unbound;
        std::unique_ptr<char[]> text;
        SQLLEN capacity = 0;
        std::int32_t number = 0;
        std::int64_t bigNumber = 0;
        SQLLEN indicator = 0;
    };
    struct CKeptStatement
    {
        SQLHSTMT handle = SQL_NULL_HSTMT;
        std::vector<CParamSlot> params;
    };

    bool Run(std::string_view text, const CDbParams& params, bool logFailure, bool keep);
    // The kept statement of text, prepared now when it is not yet; null with the diagnostic read when that fails.
    CKeptStatement* UsePrepared(std::string_view text);
    // Puts the values where the statement reads them; false when the driver refuses a binding.
    bool BindParams(std::vector<CParamSlot>& slots, const CDbParams& params);
    void FreeStatement();
    void FreePrepared();
    // WAL with synchronous=NORMAL on a SQLite file, so that a commit costs one sync and readers never block the
    // writer; left as it is where the file or the driver does not take it.
    void UseWriteAheadLog();
    void ReadDiagnostic(SQLSMALLINT handleType, SQLHANDLE handle);
    bool HasColumn(int column) const;
    void Unbind(int column);

    CLogFile& m_log;
    std::string m_template;
    std::string m_password;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    bool m_stmtKept = false; // m_stmt is one of m_prepared: closed, not dropped, when replaced
    std::map<std::string, CKeptStatement, std::less<>> m_prepared; // by text
    std::map<int, CBinding> m_bindings;                            // by column; they end with the statement
    std::string m_lastError;
    std::string m_lastState;
    EDbFault m_lastFault = EDbFault::None;
    std::uint64_t m_failures = 0;
    CFaultSink m_sink;
    std::string m_path;
    bool m_connected = false;
    bool m_onServer = false;
    bool m_inWal = false;
    int m_autoCheckpointPages = -1; // -1: SQLite's own
};

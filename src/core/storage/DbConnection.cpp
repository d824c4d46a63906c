#include "core/storage/DbConnection.h"

#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "core/log/LogFile.h"
#include "core/util/Windows1252.h"

namespace {
bool Succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

EDbFault ClassifyDbFault(const std::string& sqlState, const std::string& message)
{
    // psqlODBC gives the server's 57P01-57P03 for the statement that met a restart, 08S01 for each one after it,
    // and 08001 for a connect that finds no server.
    if (sqlState.rfind("08", 0) == 0 || sqlState == "57P01" || sqlState == "57P02" || sqlState == "57P03" ||
        Contains(message, "connection has been lost") || Contains(message, "connection lost") ||
        Contains(message, "server closed the connection") || Contains(message, "no connection to the server")) {
        return EDbFault::Lost;
    }
    // SQLite's own texts, which its ODBC driver passes on, and the standard states other drivers use.
    if (Contains(message, "database is locked") || Contains(message, "database table is locked") ||
        Contains(message, "database schema is locked") || sqlState == "HYT00" || sqlState == "HYT01" ||
        sqlState == "55P03" || sqlState == "40001" || sqlState == "40P01") {
        return EDbFault::Busy;
    }
    if (Contains(message, "readonly database") || Contains(message, "read-only") || sqlState == "25006") {
        return EDbFault::ReadOnly;
    }
    if (Contains(message, "no such table") || sqlState == "42S02" || sqlState == "42P01") {
        return EDbFault::NoTable;
    }
    if (Contains(message, "file is not a database") || Contains(message, "malformed") ||
        Contains(message, "file is encrypted")) {
        return EDbFault::Corrupt;
    }
    if (Contains(message, "disk I/O error") || Contains(message, "disk is full") ||
        Contains(message, "unable to open database")) {
        return EDbFault::Io;
    }
    return EDbFault::Other;
}

CDbConnection::CDbConnection(CLogFile& log, std::string connectionTemplate, std::string password)
    : m_log(log), m_template(std::move(connectionTemplate)), m_password(std::move(password))
{
}

CDbConnection::~CDbConnection()
{
    // Released here rather than left to the process end, so that a test's temporary file is let go.
    Disconnect();
}

void CDbConnection::Disconnect()
{
    FreeStatement();
    FreePrepared();
    if (m_dbc != SQL_NULL_HDBC) {
        if (m_connected) {
            SQLDisconnect(m_dbc);
        }
        SQLFreeConnect(m_dbc);
    }
    if (m_env != SQL_NULL_HENV) {
        SQLFreeEnv(m_env);
    }
    m_dbc = SQL_NULL_HDBC;
    m_env = SQL_NULL_HENV;
    m_connected = false;
    m_inWal = false;
}

bool CDbConnection::Reconnect()
{
    Disconnect();
    return Connect(m_path);
}

void CDbConnection::ReadDiagnostic(SQLSMALLINT handleType, SQLHANDLE handle)
{
    SQLCHAR state[6] = {};
    SQLINTEGER nativeError = 0;
    SQLCHAR message[512];
    std::memset(message, 0, sizeof message);
    SQLSMALLINT length = 0;
    SQLGetDiagRec(handleType, handle, 1, state, &nativeError, message, sizeof message, &length);
    m_lastError = reinterpret_cast<char*>(message);
    // One failure, one log line: a server's message may span lines (ERROR, DETAIL, HINT).
    for (char& c : m_lastError) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    m_lastState = reinterpret_cast<char*>(state);
    m_lastFault = ClassifyDbFault(m_lastState, m_lastError);
}

bool CDbConnection::Connect(const std::string& path)
{
    if (m_env != SQL_NULL_HENV) {
        return false; // one connection per object: a second Connect would lose the open handles
    }
    m_path = path;
    // The ODBC 2 allocation calls make the driver manager treat us as an ODBC 2 application, so an UPDATE or
    // DELETE that matches no row reports SQL_SUCCESS rather than SQL_NO_DATA.
    SQLAllocEnv(&m_env);
    SQLAllocConnect(m_env, &m_dbc);

    std::string text = m_template;
    ReplaceAll(text, "{path}", path);
    // "{{password}}" is a braced value, in which the driver reads "}}" as one '}': a password holding ';', '{'
    // or '}' stays one value.
    std::string braced = m_password;
    ReplaceAll(braced, "}", "}}");
    ReplaceAll(text, "{{password}}", "{" + braced + "}");
    ReplaceAll(text, "{password}", m_password);

    SQLCHAR out[256] = {};
    SQLSMALLINT outLength = 0;
    SQLRETURN rc =
        SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLSMALLINT>(text.size()),
                         out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (!Succeeded(rc)) {
        ReadDiagnostic(SQL_HANDLE_DBC, m_dbc);
        SQLFreeConnect(m_dbc);
        SQLFreeEnv(m_env);
        m_dbc = SQL_NULL_HDBC;
        m_env = SQL_NULL_HENV;
        return false;
    }
    m_connected = true;
    SQLCHAR dbms[64] = {};
    SQLSMALLINT dbmsLength = 0;
    SQLGetInfo(m_dbc, SQL_DBMS_NAME, dbms, sizeof dbms, &dbmsLength);
    m_onServer = std::strcmp(reinterpret_cast<char*>(dbms), "PostgreSQL") == 0;
    SQLAllocStmt(m_dbc, &m_stmt);
    std::string driver = m_template;
    std::transform(driver.begin(), driver.end(), driver.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (driver.find("sqlite") != std::string::npos) {
        // SQLite's own busy handler waits in steps of a few milliseconds; the driver's sleeps 10 ms a step and
        // tries a write again, which held a locked INSERT for 50 ms even at Timeout=1. A locked statement now
        // fails within about 20 ms and the work is retried later.
        Probe("PRAGMA busy_timeout = 5");
        UseWriteAheadLog();
    }
    return true;
}

void CDbConnection::UseWriteAheadLog()
{
    // The answer is the mode now in force: "wal", or the old mode where the file cannot take it (read-only, a
    // folder without room for the log beside it, a database in memory).
    char mode[16] = {};
    const bool answered = Probe("PRAGMA journal_mode = WAL") && BindText(1, mode, sizeof mode) && Fetch();
    FreeStatement();
    m_inWal = answered && std::strcmp(mode, "wal") == 0;
    if (m_inWal) {
        Probe("PRAGMA synchronous = NORMAL");
        SetAutoCheckpoint(m_autoCheckpointPages);
    }
}

void CDbConnection::SetAutoCheckpoint(int pages)
{
    m_autoCheckpointPages = pages;
    if (m_inWal && pages >= 0) {
        // A pragma takes no bound value; the number is ours, never outside input.
        Probe("PRAGMA wal_autocheckpoint = " + std::to_string(pages));
    }
}

void CDbConnection::FreeStatement()
{
    if (m_stmt != SQL_NULL_HSTMT) {
        if (m_stmtKept) {
            // Closing the cursor ends the read it held, as dropping the statement would; its parameters stay bound.
            SQLFreeStmt(m_stmt, SQL_CLOSE);
            if (!m_bindings.empty()) {
                SQLFreeStmt(m_stmt, SQL_UNBIND);
            }
        } else {
            SQLFreeStmt(m_stmt, SQL_DROP);
        }
        m_stmt = SQL_NULL_HSTMT;
    }
    m_stmtKept = false;
    m_bindings.clear();
}

void CDbConnection::FreePrepared()
{
    for (auto& [text, kept] : m_prepared) {
        SQLFreeStmt(kept.handle, SQL_DROP);
    }
    m_prepared.clear();
}

bool CDbConnection::Execute(const std::string& text, const CDbParams& params)
{
    return Run(text, params, true, false);
}

bool CDbConnection::ExecutePrepared(std::string_view text, const CDbParams& params)
{
    return Run(text, params, true, true);
}

bool CDbConnection::TryPrepared(std::string_view text, const CDbParams& params)
{
    return Run(text, params, false, true);
}

bool CDbConnection::Probe(const std::string& text)
{
    return Run(text, {}, false, false);
}

CDbConnection::CKeptStatement* CDbConnection::UsePrepared(std::string_view text)
{
    auto kept = m_prepared.find(text);
    if (kept == m_prepared.end()) {
        SQLHSTMT handle = SQL_NULL_HSTMT;
        SQLRETURN rc = SQLAllocStmt(m_dbc, &handle);
        if (Succeeded(rc)) {
            rc = SQLPrepare(handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.data())),
                            static_cast<SQLINTEGER>(text.size()));
        }
        if (!Succeeded(rc)) {
            m_stmt = handle; // read for the diagnostic, then dropped
            return nullptr;
        }
        kept = m_prepared.emplace(std::string(text), CKeptStatement{handle, {}}).first;
    }
    m_stmt = kept->second.handle;
    m_stmtKept = true;
    return &kept->second;
}

bool CDbConnection::BindParams(std::vector<CParamSlot>& slots, const CDbParams& params)
{
    if (slots.size() != params.size()) {
        // The slots move: every marker is bound again.
        slots.clear();
        slots.resize(params.size());
    }
    std::string converted;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        const CDbValue& value = params[i];
        CParamSlot& slot = slots[i];
        SQLRETURN rc = SQL_SUCCESS;
        if (value.IsText()) {
            std::string_view text = value.Text();
            if (m_onServer) {
                converted = Windows1252ToUtf8(text);
                text = converted;
            }
            const auto length = static_cast<SQLLEN>(text.size());
            if (slot.kind != CParamSlot::EKind::Text || length > slot.capacity) {
                slot.kind = CParamSlot::EKind::Text;
                slot.capacity = std::max<SQLLEN>({length, 2 * slot.capacity, 64});
                slot.text.reset(new char[slot.capacity]);
                rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, slot.capacity, 0,
                                      slot.text.get(), slot.capacity, &slot.indicator);
            }
            if (!text.empty()) { // a borrowed empty text may have no storage at all
                std::memcpy(slot.text.get(), text.data(), text.size());
            }
            slot.indicator = length;
        } else if (value.IsBig()) {
            if (slot.kind != CParamSlot::EKind::Big) {
                slot.kind = CParamSlot::EKind::Big;
                rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &slot.bigNumber,
                                      0, nullptr);
            }
            slot.bigNumber = value.BigNumber();
        } else {
            if (slot.kind != CParamSlot::EKind::Number) {
                slot.kind = CParamSlot::EKind::Number;
                rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &slot.number, 0,
                                      nullptr);
            }
            slot.number = value.Number();
        }
        if (!Succeeded(rc)) {
            slot.kind = CParamSlot::EKind::Unbound;
            return false;
        }
    }
    return true;
}

bool CDbConnection::Run(std::string_view text, const CDbParams& params, bool logFailure, bool keep)
{
    if (!m_connected) {
        return false;
    }
    FreeStatement();
    // A statement that cannot be allocated or prepared fails like one the driver refuses.
    SQLRETURN rc = SQL_ERROR;
    std::vector<CParamSlot> ownParams; // an unkept statement's, for its one run
    std::vector<CParamSlot>* slots = &ownParams;
    if (keep) {
        if (CKeptStatement* kept = UsePrepared(text)) {
            slots = &kept->params;
            rc = SQL_SUCCESS;
        }
    } else {
        rc = SQLAllocStmt(m_dbc, &m_stmt);
    }
    if (Succeeded(rc) && !BindParams(*slots, params)) {
        rc = SQL_ERROR;
    }
    if (Succeeded(rc)) {
        rc = keep ? SQLExecute(m_stmt)
                  : SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.data())),
                                  static_cast<SQLINTEGER>(text.size()));
    }
    // A driver that answers as for ODBC 3 reports "no row affected" as SQL_NO_DATA; the statement still ran.
    if (Succeeded(rc) || rc == SQL_NO_DATA) {
        return true;
    }

    // Read from the statement that failed before anything else touches it: a kept one fails as any other.
    ReadDiagnostic(SQL_HANDLE_STMT, m_stmt);
    if (m_stmtKept) {
        // The driver may have left it half run; it is dropped with the next statement and prepared afresh.
        m_prepared.erase(m_prepared.find(text));
        m_stmtKept = false;
    }
    if (logFailure) {
        ++m_failures;
        // A fault the store already knows of is not written again for every statement that meets it.
        if (!m_sink || m_sink(m_lastFault, m_lastError)) {
            m_log.Write(m_lastError + "\n" + std::string(text) + "\n");
        }
    }
    return false;
}

std::int64_t CDbConnection::RowsAffected() const
{
    SQLLEN rows = -1;
    if (m_stmt == SQL_NULL_HSTMT || !Succeeded(SQLRowCount(m_stmt, &rows))) {
        return -1;
    }
    return rows;
}

std::int64_t CDbConnection::WriteChanges()
{
    if (m_onServer) {
        return RowsAffected();
    }
    std::int32_t rows = -1;
    if (!Run("SELECT changes()", {}, false, true) || !BindLong(1, &rows) || !Fetch()) {
        rows = -1;
    }
    EndRead();
    return rows;
}

bool CDbConnection::HasColumn(int column) const
{
    // Some drivers accept a binding beyond the result's columns and then ignore it; it fails here instead.
    SQLSMALLINT columns = 0;
    return m_stmt != SQL_NULL_HSTMT && Succeeded(SQLNumResultCols(m_stmt, &columns)) && column >= 1 &&
           column <= columns;
}

void CDbConnection::Unbind(int column)
{
    // The driver may still hold an earlier binding of the column, whose buffer goes now.
    SQLBindCol(m_stmt, static_cast<SQLUSMALLINT>(column), SQL_C_CHAR, nullptr, 0, nullptr);
    m_bindings.erase(column);
}

bool CDbConnection::BindText(int column, char* buffer, int capacity)
{
    if (!HasColumn(column) || buffer == nullptr || capacity < 1) {
        return false;
    }
    CBinding binding;
    binding.text = buffer;
    binding.capacity = capacity;
    // UTF-8 takes up to three bytes for a Windows-1252 character; the value is cut after conversion.
    binding.fetchedCapacity = m_onServer ? capacity * 3 : capacity;
    binding.fetched.reset(new char[binding.fetchedCapacity]());
    // Bound in place first: the driver keeps the addresses until the statement goes.
    CBinding& bound = m_bindings[column] = std::move(binding);
    if (!Succeeded(SQLBindCol(m_stmt, static_cast<SQLUSMALLINT>(column), SQL_C_CHAR, bound.fetched.get(),
                              bound.fetchedCapacity, &bound.indicator))) {
        Unbind(column);
        return false;
    }
    return true;
}

bool CDbConnection::BindLong(int column, std::int32_t* target)
{
    if (!HasColumn(column) || target == nullptr) {
        return false;
    }
    CBinding& bound = m_bindings[column] = CBinding();
    bound.number = target;
    if (!Succeeded(SQLBindCol(m_stmt, static_cast<SQLUSMALLINT>(column), SQL_C_SLONG, &bound.fetchedNumber,
                              sizeof bound.fetchedNumber, &bound.indicator))) {
        Unbind(column);
        return false;
    }
    return true;
}

bool CDbConnection::Fetch()
{
    if (m_stmt == SQL_NULL_HSTMT || !Succeeded(SQLFetch(m_stmt))) {
        return false;
    }
    for (auto& [column, binding] : m_bindings) {
        if (binding.indicator == SQL_NULL_DATA) {
            continue;
        }
        if (binding.text) {
            // A longer value arrives cut to capacity - 1 characters; the indicator still gives its full length.
            const char* value = binding.fetched.get();
            std::string converted;
            if (m_onServer) {
                converted = Utf8ToWindows1252(
                    std::string(value, strnlen(value, static_cast<std::size_t>(binding.fetchedCapacity - 1))),
                    EControlChars::Keep);
                value = converted.c_str();
            }
            std::size_t length = strnlen(value, static_cast<std::size_t>(binding.capacity - 1));
            std::memcpy(binding.text, value, length);
            binding.text[length] = '\0';
        } else {
            *binding.number = binding.fetchedNumber;
        }
    }
    return true;
}

bool CDbConnection::BeginTransaction()
{
    if (m_dbc == SQL_NULL_HDBC) {
        return false;
    }
    return Succeeded(SQLSetConnectOption(m_dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
}

bool CDbConnection::LockForRebuild(const std::string& table)
{
    return !m_onServer || Execute("LOCK TABLE " + table + " IN SHARE ROW EXCLUSIVE MODE");
}

bool CDbConnection::Commit()
{
    if (m_dbc == SQL_NULL_HDBC) {
        return false;
    }
    bool committed = Succeeded(SQLTransact(m_env, m_dbc, SQL_COMMIT));
    if (!committed) {
        // A commit can meet a lock or a full disk as a statement can; what it held is rolled back.
        ReadDiagnostic(SQL_HANDLE_DBC, m_dbc);
        ++m_failures;
        if (!m_sink || m_sink(m_lastFault, m_lastError)) {
            m_log.Write(m_lastError + "\nCOMMIT\n");
        }
        SQLTransact(m_env, m_dbc, SQL_ROLLBACK);
    }
    SQLSetConnectOption(m_dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
    return committed;
}

bool CDbConnection::Rollback()
{
    if (m_dbc == SQL_NULL_HDBC) {
        return false;
    }
    bool rolledBack = Succeeded(SQLTransact(m_env, m_dbc, SQL_ROLLBACK));
    SQLSetConnectOption(m_dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
    return rolledBack;
}

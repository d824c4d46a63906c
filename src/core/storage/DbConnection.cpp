#include "core/storage/DbConnection.h"

#include <sqlext.h>

#include <cstring>

#include "core/log/LogFile.h"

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

// The bound parameter values must outlive SQLExecDirect, so they are kept here for the statement's run.
struct CBoundParam
{
    std::string text;
    SQLINTEGER number = 0;
    SQLLEN indicator = 0;
};
} // namespace

CDbConnection::CDbConnection(CLogFile& log, std::string connectionTemplate, std::string password)
    : m_log(log), m_template(std::move(connectionTemplate)), m_password(std::move(password))
{
}

CDbConnection::~CDbConnection()
{
    // Released here rather than left to the process end, so that a test's temporary file is let go.
    FreeStatement();
    if (m_dbc != SQL_NULL_HDBC) {
        if (m_connected) {
            SQLDisconnect(m_dbc);
        }
        SQLFreeConnect(m_dbc);
    }
    if (m_env != SQL_NULL_HENV) {
        SQLFreeEnv(m_env);
    }
}

bool CDbConnection::Connect(const std::string& path)
{
    if (m_env != SQL_NULL_HENV) {
        return false; // one connection per object: a second Connect would lose the open handles
    }
    // The ODBC 2 allocation calls make the driver manager treat us as an ODBC 2 application, so an UPDATE or
    // DELETE that matches no row reports SQL_SUCCESS rather than SQL_NO_DATA.
    SQLAllocEnv(&m_env);
    SQLAllocConnect(m_env, &m_dbc);

    std::string text = m_template;
    ReplaceAll(text, "{path}", path);
    ReplaceAll(text, "{password}", m_password);

    SQLCHAR out[256] = {};
    SQLSMALLINT outLength = 0;
    SQLRETURN rc =
        SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLSMALLINT>(text.size()),
                         out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (!Succeeded(rc)) {
        SQLFreeConnect(m_dbc);
        SQLFreeEnv(m_env);
        m_dbc = SQL_NULL_HDBC;
        m_env = SQL_NULL_HENV;
        return false;
    }
    m_connected = true;
    SQLAllocStmt(m_dbc, &m_stmt);
    return true;
}

void CDbConnection::FreeStatement()
{
    if (m_stmt != SQL_NULL_HSTMT) {
        m_lastReturn = SQLFreeStmt(m_stmt, SQL_DROP);
        m_stmt = SQL_NULL_HSTMT;
    }
    m_bindings.clear();
}

bool CDbConnection::Execute(const std::string& text, const CDbParams& params)
{
    return Run(text, params, true);
}

bool CDbConnection::Probe(const std::string& text)
{
    return Run(text, {}, false);
}

bool CDbConnection::Run(const std::string& text, const CDbParams& params, bool logFailure)
{
    if (!m_connected) {
        return false;
    }
    FreeStatement();
    m_lastReturn = SQLAllocStmt(m_dbc, &m_stmt);

    std::vector<CBoundParam> bound(params.size());
    SQLRETURN rc = SQL_SUCCESS;
    for (std::size_t i = 0; i < params.size() && Succeeded(rc); ++i) {
        auto number = static_cast<SQLUSMALLINT>(i + 1);
        CBoundParam& b = bound[i];
        if (params[i].IsText()) {
            b.text = params[i].Text();
            b.indicator = static_cast<SQLLEN>(b.text.size());
            rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                  b.text.empty() ? 1 : b.text.size(), 0, b.text.data(),
                                  static_cast<SQLLEN>(b.text.size()), &b.indicator);
        } else {
            b.number = params[i].Number();
            rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &b.number, 0,
                                  nullptr);
        }
    }
    if (Succeeded(rc)) {
        rc = SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
    }
    m_lastReturn = rc;
    // A driver that answers as for ODBC 3 reports "no row affected" as SQL_NO_DATA; the statement still ran.
    if (Succeeded(rc) || rc == SQL_NO_DATA) {
        return true;
    }

    SQLCHAR state[6] = {};
    SQLINTEGER nativeError = 0;
    SQLCHAR message[512];
    std::memset(message, 0, sizeof message);
    SQLSMALLINT length = 0;
    SQLGetDiagRec(SQL_HANDLE_STMT, m_stmt, 1, state, &nativeError, message, sizeof message, &length);
    m_lastError = reinterpret_cast<char*>(message);
    if (logFailure) {
        m_log.Write(m_lastError + "\n" + text);
        m_log.Write("\n");
    }
    return false;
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
    binding.fetched.reset(new char[capacity]());
    // Bound in place first: the driver keeps the addresses until the statement goes.
    CBinding& bound = m_bindings[column] = std::move(binding);
    if (!Succeeded(SQLBindCol(m_stmt, static_cast<SQLUSMALLINT>(column), SQL_C_CHAR, bound.fetched.get(), capacity,
                              &bound.indicator))) {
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
            std::size_t length = strnlen(binding.fetched.get(), static_cast<std::size_t>(binding.capacity - 1));
            std::memcpy(binding.text, binding.fetched.get(), length);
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

bool CDbConnection::Commit()
{
    if (m_dbc == SQL_NULL_HDBC) {
        return false;
    }
    bool committed = Succeeded(SQLTransact(m_env, m_dbc, SQL_COMMIT));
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

#include "storage/DbConnection.h"

#include <sqlext.h>

#include <cstring>

#include "web/LogFile.h"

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
    FreeStatement();
    if (m_dbc != SQL_NULL_HDBC) {
        if (m_connected) {
            SQLDisconnect(m_dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
    if (m_env != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
}

bool CDbConnection::Connect(const std::string& path)
{
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);

    std::string text = m_template;
    ReplaceAll(text, "{path}", path);
    ReplaceAll(text, "{password}", m_password);

    SQLCHAR out[256] = {};
    SQLSMALLINT outLength = 0;
    SQLRETURN rc =
        SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLSMALLINT>(text.size()),
                         out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (!Succeeded(rc)) {
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        m_dbc = SQL_NULL_HDBC;
        m_env = SQL_NULL_HENV;
        return false;
    }
    m_connected = true;
    SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt);
    return true;
}

void CDbConnection::FreeStatement()
{
    if (m_stmt != SQL_NULL_HSTMT) {
        m_lastReturn = SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        m_stmt = SQL_NULL_HSTMT;
    }
}

bool CDbConnection::Execute(const std::string& text, const CDbParams& params)
{
    if (!m_connected) {
        return false;
    }
    FreeStatement();
    m_lastReturn = SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt);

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
    if (Succeeded(rc)) {
        return true;
    }

    SQLCHAR state[6] = {};
    SQLINTEGER nativeError = 0;
    SQLCHAR message[512];
    std::memset(message, 0, sizeof message);
    SQLSMALLINT length = 0;
    SQLGetDiagRec(SQL_HANDLE_STMT, m_stmt, 1, state, &nativeError, message, sizeof message, &length);
    m_log.Write(std::string(reinterpret_cast<char*>(message)) + "\n" + text);
    m_log.Write("\n");
    return false;
}

bool CDbConnection::BindText(int column, char* buffer, int capacity)
{
    if (m_stmt == SQL_NULL_HSTMT) {
        return false;
    }
    return Succeeded(SQLBindCol(m_stmt, static_cast<SQLUSMALLINT>(column), SQL_C_CHAR, buffer, capacity, &m_indicator));
}

bool CDbConnection::BindLong(int column, std::int32_t* target)
{
    if (m_stmt == SQL_NULL_HSTMT) {
        return false;
    }
    return Succeeded(SQLBindCol(m_stmt, static_cast<SQLUSMALLINT>(column), SQL_C_SLONG, target, 4, &m_indicator));
}

bool CDbConnection::Fetch()
{
    if (m_stmt == SQL_NULL_HSTMT) {
        return false;
    }
    return Succeeded(SQLFetch(m_stmt));
}

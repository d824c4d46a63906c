#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sql.h>

class CLogFile;

// A value for one '?' marker of a statement: a text or a 32-bit integer. Always bound, never spliced.
class CDbValue
{
public:
    CDbValue(std::string text) : m_isText(true), m_text(std::move(text)) {}
    CDbValue(const char* text) : m_isText(true), m_text(text) {}
    CDbValue(std::int32_t number) : m_isText(false), m_number(number) {}

    bool IsText() const { return m_isText; }
    const std::string& Text() const { return m_text; }
    std::int32_t Number() const { return m_number; }

private:
    bool m_isText;
    std::string m_text;
    std::int32_t m_number = 0;
};

using CDbParams = std::vector<CDbValue>;

// One ODBC connection holding exactly one current statement, replaced by every Execute.
class CDbConnection
{
public:
    // connectionTemplate names the driver; "{path}" and "{password}" in it are replaced at Connect.
    CDbConnection(CLogFile& log, std::string connectionTemplate, std::string password);
    ~CDbConnection();
    CDbConnection(const CDbConnection&) = delete;
    CDbConnection& operator=(const CDbConnection&) = delete;

    bool Connect(const std::string& path);
    // Runs one statement; a failure writes the driver's message and the text to the log.
    bool Execute(const std::string& text, const CDbParams& params = {});
    // Runs a statement whose failure is an answer, not an error (does this table exist?): nothing is logged.
    bool Probe(const std::string& text);
    // The buffer is cut to capacity - 1 characters and stays untouched for NULL values and missing rows.
    bool BindText(int column, char* buffer, int capacity);
    bool BindLong(int column, std::int32_t* target);
    bool Fetch();
    // Many inserts in one commit: a row by row commit costs a disk sync per row.
    bool BeginTransaction();
    bool Commit();
    bool Rollback();

    SQLRETURN LastReturnCode() const { return m_lastReturn; }
    // The driver's message for the last failed statement.
    const std::string& LastError() const { return m_lastError; }

private:
    // The driver fetches into a buffer of ours; the caller's buffer gets the value only when it is not NULL.
    struct CBinding
    {
        char* text = nullptr; // the caller's text buffer, or null for a number
        std::int32_t* number = nullptr;
        int capacity = 0;
        std::unique_ptr<char[]> fetched;
        std::int32_t fetchedNumber = 0;
        SQLLEN indicator = 0;
    };

    bool Run(const std::string& text, const CDbParams& params, bool logFailure);
    void FreeStatement();
    bool HasColumn(int column) const;
    void Unbind(int column);

    CLogFile& m_log;
    std::string m_template;
    std::string m_password;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    std::map<int, CBinding> m_bindings; // by column; they end with the statement
    SQLRETURN m_lastReturn = SQL_SUCCESS;
    std::string m_lastError;
    bool m_connected = false;
};

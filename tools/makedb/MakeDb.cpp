// Makes the supplied database file from db/schema.sql through the SQLite3 ODBC driver.
// Usage: tallyvane-makedb SCHEMA.sql OUTPUT.dat

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {
bool Succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

std::string WithoutComments(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
        std::size_t dash = line.find("--");
        out += line.substr(0, dash) + "\n";
    }
    return out;
}

// Where the statement starting at start ends: at its ';', or for a trigger at the ';' after its END, since
// the statements of a trigger's body end with ';' too.
std::size_t StatementEnd(const std::string& schema, std::size_t start)
{
    std::size_t first = schema.find_first_not_of(" \t\r\n", start);
    std::string head = first == std::string::npos ? std::string() : schema.substr(first, 14);
    for (char& c : head) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (head == "CREATE TRIGGER") {
        std::size_t end = schema.find("END;", first);
        return end == std::string::npos ? end : end + 3;
    }
    return schema.find(';', start);
}

std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6] = {};
    SQLCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
    return reinterpret_cast<char*>(message);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCHEMA.sql OUTPUT.dat\n", argv[0]);
        return 2;
    }
    std::ifstream schemaFile(argv[1]);
    if (!schemaFile) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream buffer;
    buffer << schemaFile.rdbuf();
    std::string schema = WithoutComments(buffer.str());

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string connection = std::string("Driver=SQLite3;Database=") + argv[2] + ";";
    SQLCHAR out[256];
    SQLSMALLINT outLength = 0;
    if (!Succeeded(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connection.data()), SQL_NTS, out,
                                    sizeof out, &outLength, SQL_DRIVER_NOPROMPT))) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[2], Diagnostic(SQL_HANDLE_DBC, dbc).c_str());
        std::remove(argv[2]);
        return 1;
    }

    int status = 0;
    std::size_t start = 0;
    while (start < schema.size()) {
        std::size_t end = StatementEnd(schema, start);
        std::string statement = schema.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? schema.size() : end + 1;
        if (statement.find_first_not_of(" \t\r\n") == std::string::npos) {
            continue;
        }
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        if (!Succeeded(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(statement.data()), SQL_NTS))) {
            std::fprintf(stderr, "failed: %s\n%s\n", Diagnostic(SQL_HANDLE_STMT, stmt).c_str(), statement.c_str());
            status = 1;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    if (status != 0) {
        // A half-made file would pass for the supplied one at the next build.
        std::remove(argv[2]);
    }
    return status;
}

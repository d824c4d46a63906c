// Makes the supplied database file from db/schema.sql through the SQLite3 ODBC driver, or creates a schema
// through any ODBC connection string (a shared PostgreSQL database, from db/schema-postgresql.sql).
// Usage: tallyvane-makedb SCHEMA.sql OUTPUT.dat
//        tallyvane-makedb --connection "Driver=...;Server=...;Database=...;" SCHEMA.sql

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
    const bool onConnection = argc == 4 && std::string(argv[1]) == "--connection";
    if (argc != 3 && !onConnection) {
        std::fprintf(stderr, "usage: %s SCHEMA.sql OUTPUT.dat\n       %s --connection ODBC-CONNECTION SCHEMA.sql\n",
                     argv[0], argv[0]);
        return 2;
    }
    const char* schemaPath = onConnection ? argv[3] : argv[1];
    const char* outputPath = onConnection ? nullptr : argv[2];
    std::ifstream schemaFile(schemaPath);
    if (!schemaFile) {
        std::fprintf(stderr, "cannot read %s\n", schemaPath);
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
    std::string connection = onConnection ? argv[2] : std::string("Driver=SQLite3;Database=") + outputPath + ";";
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    if (!Succeeded(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connection.data()), SQL_NTS, out,
                                    sizeof out, &outLength, SQL_DRIVER_NOPROMPT))) {
        // The connection string may hold a password: it is not printed.
        std::fprintf(stderr, "cannot connect to %s: %s\n", onConnection ? "the database" : outputPath,
                     Diagnostic(SQL_HANDLE_DBC, dbc).c_str());
        if (outputPath) {
            std::remove(outputPath);
        }
        return 1;
    }
    // On a server the whole schema is one transaction, so a failure leaves nothing half made.
    if (onConnection) {
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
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
        if (status != 0 && onConnection) {
            break;
        }
    }
    if (onConnection) {
        SQLEndTran(SQL_HANDLE_DBC, dbc, status == 0 ? SQL_COMMIT : SQL_ROLLBACK);
    }
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    if (status != 0 && outputPath) {
        // A half-made file would pass for the supplied one at the next build.
        std::remove(outputPath);
    }
    return status;
}

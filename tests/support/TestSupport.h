#pragma once

#include <string>
#include <utility>

// A temporary folder removed with everything in it when the object goes.
class CTempDir
{
public:
    CTempDir();
    // A folder made by another process, which removes it: this one only uses it.
    explicit CTempDir(std::string existing) : m_path(std::move(existing)), m_owned(false) {}
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    bool m_owned = true;
};

// Copies the supplied database file into dir as "news.dat" and returns its path.
std::string FreshDatabase(const CTempDir& dir);
// Makes dir/name from a schema file (statements separated by ';', "--" comments) and returns its path:
// a database as an older program left it, for the migration tests.
std::string DatabaseFromSchema(const CTempDir& dir, const std::string& schemaFile, const std::string& name);
// The ODBC connection template the program uses by default.
std::string DefaultConnectionTemplate();
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

class CDbConnection;

// The storage tests run on SQLite, or on PostgreSQL when TALLYVANE_TEST_DB is "postgresql:STATE" (the
// cluster pg-cluster.sh started and described in STATE) or "postgresql" (one this process starts and stops).
bool OnPostgres();
// A store made for one test: on SQLite a copy of the supplied file (path), on PostgreSQL a database of its
// own made from the schema; connection is the ODBC connection template for it.
struct CTestStore
{
    std::string path;
    std::string connection;
};
CTestStore FreshStore(const CTempDir& dir);
// Makes every insert into table whose column holds value fail with the database's message "refused".
bool RefuseInserts(CDbConnection& db, const std::string& table, const std::string& column, const std::string& value);
// Makes every insert into table fail with the database's message.
bool RefuseAllInserts(CDbConnection& db, const std::string& table, const std::string& message = "refused");
// The cluster's connection string for database name, and whether the test server could be reached.
std::string PostgresConnection(const std::string& database);

// A PostgreSQL cluster of one test's own, for a test that stops and starts the server: the cluster the other
// tests share stays up. Started by the constructor (which throws when it cannot), removed by the destructor.
class CPostgresCluster
{
public:
    CPostgresCluster();
    ~CPostgresCluster();
    CPostgresCluster(const CPostgresCluster&) = delete;
    CPostgresCluster& operator=(const CPostgresCluster&) = delete;

    // Its template database, made from the schema, as a store for the test.
    CTestStore Store() const;
    // The server goes down as in a restart (its clients' connections end) and comes back on the same port.
    bool Halt();
    bool Resume();

private:
    CTempDir m_dir;
    std::string m_state;
    std::string m_port;
};

/*
 * Gives tests their temporary folders, files and databases, on SQLite or PostgreSQL as the
 * environment chooses. On SQLite a test store is a file copied into the test's folder; on
 * PostgreSQL it is a new database in a cluster the whole process shares. The first request for
 * that cluster's port reads a state file or starts a cluster through a script, then keeps the port
 * for later calls. CPostgresCluster runs the same script with a state file and port of its own.
 */
#include "TestSupport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/app/Settings.h"
#include "core/log/LogFile.h"
#include "core/storage/DbConnection.h"

CTempDir::CTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tallyvane-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    m_path = pattern;
}

CTempDir::~CTempDir()
{
    if (!m_owned) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string FreshDatabase(const CTempDir& dir)
{
    std::string path = dir.File("news.dat");
    std::filesystem::copy_file(TALLYVANE_SUPPLIED_DB, path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

std::string DatabaseFromSchema(const CTempDir& dir, const std::string& schemaFile, const std::string& name)
{
    std::string path = dir.File(name);
    std::istringstream in(ReadFile(schemaFile));
    std::string line;
    std::string text;
    while (std::getline(in, line)) {
        // Comments go before the split at ';', so "a INT, -- x; y" leaves "a INT, " and its
        // semicolon ends no statement.
        text += line.substr(0, line.find("--")) + "\n";
    }
    CLogFile log(dir.File(name + ".log"));
    CDbConnection db(log, "Driver=SQLite3;Database={path};", "");
    if (!db.Connect(path)) {
        throw std::runtime_error("cannot create " + path);
    }
    std::size_t from = 0;
    // "A;B;" gives "A" (0 to 1) and "B" (2 to 3), then find returns npos. Text after the last ';'
    // is not run, and a trigger body would be cut at its inner semicolons.
    for (std::size_t end = text.find(';'); end != std::string::npos; from = end + 1, end = text.find(';', from)) {
        std::string statement = text.substr(from, end - from);
        if (statement.find_first_not_of(" \n\t") != std::string::npos && !db.Execute(statement)) {
            throw std::runtime_error("schema statement failed: " + statement);
        }
    }
    return path;
}

std::string DefaultConnectionTemplate()
{
    return CSettings().dbConnection;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

namespace {
// Waits for the program and returns its exit code, or -1 when it could not be started or a signal
// ended it. argv[0] must be a path, since posix_spawn does not search PATH. argv points into the
// strings of args.
int RunProgram(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string g_ownState; // the state file of a cluster this process started

// The port is the text before the first space: "5433 /tmp/x" gives "5433".
std::string PortOf(const std::string& state)
{
    const std::string text = ReadFile(state);
    return text.substr(0, text.find(' '));
}

std::string ConnectionOn(const std::string& port, const std::string& database)
{
    return "Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=" + port + ";Database=" + database +
           ";UID=postgres;PWD={password};";
}

// atexit takes a function without arguments, hence the global g_ownState. It is constructed before
// the handler is registered, so it still exists when the handler runs.
void StopOwnCluster()
{
    RunProgram({TALLYVANE_PG_SCRIPT, "stop", g_ownState});
}

// The test cluster's port: the one ctest started, else one of this process's own.
std::string ClusterPort()
{
    static std::once_flag once;
    static std::string port;
    // If the start throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        // "postgresql:STATE" names the cluster ctest started.
        std::string backend = std::getenv("TALLYVANE_TEST_DB") ? std::getenv("TALLYVANE_TEST_DB") : "";
        std::size_t colon = backend.find(':');
        std::string state = colon == std::string::npos ? std::string() : backend.substr(colon + 1);
        // A state file that is named but absent counts as none. The pid in the new file's name
        // keeps parallel test processes apart.
        if (state.empty() || !std::filesystem::exists(state)) {
            g_ownState =
                (std::filesystem::temp_directory_path() / ("tallyvane-pg-state-" + std::to_string(getpid()))).string();
            if (RunProgram({TALLYVANE_PG_SCRIPT, "start", g_ownState, TALLYVANE_MAKEDB, TALLYVANE_PG_SCHEMA}) != 0) {
                throw std::runtime_error("cannot start a PostgreSQL test cluster");
            }
            std::atexit(StopOwnCluster);
            state = g_ownState;
        }
        port = PortOf(state);
    });
    return port;
}
} // namespace

bool OnPostgres()
{
    const char* backend = std::getenv("TALLYVANE_TEST_DB");
    return backend && std::string(backend).rfind("postgresql", 0) == 0;
}

std::string PostgresConnection(const std::string& database)
{
    return ConnectionOn(ClusterPort(), database);
}

CTestStore FreshStore(const CTempDir& dir)
{
    if (!OnPostgres()) {
        return {FreshDatabase(dir), DefaultConnectionTemplate()};
    }
    // The pid and the counter give names such as t_4211_0 and t_4211_1, so processes sharing a
    // cluster do not collide.
    static std::atomic<int> counter{0};
    std::string name = "t_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    CLogFile log(dir.File("create.log"));
    // The session is on "postgres" because the new database does not exist yet, and PostgreSQL
    // refuses to copy a template that other sessions are using.
    CDbConnection admin(log, PostgresConnection("postgres"), "");
    if (!admin.Connect("") || !admin.Execute("CREATE DATABASE " + name + " TEMPLATE tallyvane_template")) {
        throw std::runtime_error("cannot create the test database " + name + ": " + admin.LastError());
    }
    return {std::string(), PostgresConnection(name)};
}

bool RefuseInserts(CDbConnection& db, const std::string& table, const std::string& column, const std::string& value)
{
    // Test-made names and values only; never outside input.
    if (!OnPostgres()) {
        return db.Execute("CREATE TRIGGER Refuse" + table + " BEFORE INSERT ON " + table + " WHEN NEW." + column +
                          " = '" + value + "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    // The function must exist before the trigger names it, and RETURN NEW lets the other rows
    // through. The names come from the table alone, so a second refusal on the same table, from
    // either helper, fails.
    return db.Execute("CREATE FUNCTION Refuse" + table + "() RETURNS trigger AS $$ BEGIN IF NEW." + column + " = '" +
                      value + "' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql") &&
           db.Execute("CREATE TRIGGER Refuse" + table + " BEFORE INSERT ON " + table +
                      " FOR EACH ROW EXECUTE FUNCTION Refuse" + table + "()");
}

// message lands inside a quoted SQL literal, so it must hold no single quote, and on PostgreSQL no
// '%', which RAISE reads as a placeholder.
bool RefuseAllInserts(CDbConnection& db, const std::string& table, const std::string& message)
{
    if (!OnPostgres()) {
        return db.Execute("CREATE TRIGGER Refuse" + table + " BEFORE INSERT ON " + table +
                          " BEGIN SELECT RAISE(ABORT, '" + message + "'); END");
    }
    return db.Execute("CREATE FUNCTION Refuse" + table + "() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION '" + message +
                      "'; END $$ LANGUAGE plpgsql") &&
           db.Execute("CREATE TRIGGER Refuse" + table + " BEFORE INSERT ON " + table +
                      " FOR EACH ROW EXECUTE FUNCTION Refuse" + table + "()");
}

// m_dir is declared before m_state, so the folder exists when the path is made. If the start
// throws, m_dir still removes the folder.
CPostgresCluster::CPostgresCluster() : m_state(m_dir.File("pg-cluster.state"))
{
    if (RunProgram({TALLYVANE_PG_SCRIPT, "start", m_state, TALLYVANE_MAKEDB, TALLYVANE_PG_SCHEMA}) != 0) {
        throw std::runtime_error("cannot start a PostgreSQL cluster of the test's own");
    }
    m_port = PortOf(m_state);
}

CPostgresCluster::~CPostgresCluster()
{
    RunProgram({TALLYVANE_PG_SCRIPT, "stop", m_state});
}

CTestStore CPostgresCluster::Store() const
{
    return {std::string(), ConnectionOn(m_port, "tallyvane_template")};
}

bool CPostgresCluster::Halt()
{
    return RunProgram({TALLYVANE_PG_SCRIPT, "halt", m_state}) == 0;
}

// m_port is not read again, so strings from Store() rely on the server returning on the same port.
bool CPostgresCluster::Resume()
{
    return RunProgram({TALLYVANE_PG_SCRIPT, "resume", m_state}) == 0;
}

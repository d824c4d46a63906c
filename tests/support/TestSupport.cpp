#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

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
        text += line.substr(0, line.find("--")) + "\n";
    }
    CLogFile log(dir.File(name + ".log"));
    CDbConnection db(log, "Driver=SQLite3;Database={path};", "");
    if (!db.Connect(path)) {
        throw std::runtime_error("cannot create " + path);
    }
    std::size_t from = 0;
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

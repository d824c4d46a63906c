#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/app/Settings.h"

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

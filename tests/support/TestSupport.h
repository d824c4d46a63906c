#pragma once

#include <string>

// A temporary folder removed with everything in it when the object goes.
class CTempDir
{
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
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

#pragma once

#include <cstdio>
#include <string>

// The activity log: failed statements and failed page fetches, appended to "Log.txt" with CR LF line ends.
// The file is locked for this process alone; a second copy in the same directory writes nothing.
class CLogFile
{
public:
    explicit CLogFile(const std::string& path = "Log.txt");
    virtual ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    // Line feeds in the text are written as CR LF.
    void Write(const std::string& text);
    void Flush();

private:
    std::FILE* m_file = nullptr;
};

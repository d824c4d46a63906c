#include "core/log/LogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CLogFile::CLogFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    // Another copy of the program holds the log: this run keeps no log, like the exclusive open it replaces.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    m_file = ::fdopen(fd, "a");
    if (!m_file) {
        ::close(fd);
    }
}

CLogFile::~CLogFile()
{
    if (m_file) {
        std::fflush(m_file);
        std::fclose(m_file);
    }
}

void CLogFile::Write(const std::string& text)
{
    if (!m_file) {
        return;
    }
    for (char c : text) {
        if (c == '\n') {
            std::fputc('\r', m_file);
        }
        std::fputc(c, m_file);
    }
}

void CLogFile::Flush()
{
    if (m_file) {
        std::fflush(m_file);
    }
}

#include "core/log/LogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

CLogFile::CLogFile(const std::string& path, std::uint64_t rotateBytes) : m_path(path), m_rotateBytes(rotateBytes)
{
    Open();
}

CLogFile::~CLogFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool CLogFile::Open()
{
    int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // Another copy of the program holds the log: this run keeps no log rather than mixing two runs' lines.
    struct stat info = {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

void CLogFile::Rotate()
{
    // The lock stays on the kept file until the new one is open, so no second copy slips in between.
    const int old = m_fd;
    m_fd = -1;
    if (::rename(m_path.c_str(), (m_path + ".1").c_str()) != 0 || !Open()) {
        m_fd = old; // keep writing where we were rather than lose entries
        return;
    }
    ::close(old);
}

void CLogFile::Write(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0) {
        return;
    }
    std::string entry;
    entry.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') {
            entry += '\r';
        }
        entry += c;
    }
    if (entry.empty()) {
        return;
    }
    if (m_size >= m_rotateBytes) {
        Rotate();
    }
    ssize_t written;
    do {
        written = ::write(m_fd, entry.data(), entry.size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(entry.size())) {
        m_size += entry.size();
        return;
    }
    // A full disk took part of the entry: take it back, so the file holds whole entries only.
    if (written > 0 && ::ftruncate(m_fd, static_cast<off_t>(m_size)) != 0) {
        m_size += static_cast<std::uint64_t>(written);
    }
}

#pragma once

#include <cstdint>
#include <mutex>
#include <string>

// The activity log: failed statements and failed page fetches, appended to "Log.txt" with CR LF line ends.
// The file is locked for this process alone; a second copy in the same directory writes nothing.
// Each entry reaches the file at once and whole (one write), so a kill or a full disk never leaves half of
// one; past the size limit the file is kept as "<path>.1" and a new one is started.
class CLogFile final
{
public:
    static constexpr std::uint64_t kRotateBytes = 10u * 1024u * 1024u;

    explicit CLogFile(const std::string& path = "Log.txt", std::uint64_t rotateBytes = kRotateBytes);
    virtual ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // One entry; line feeds in the text are written as CR LF. Safe from any thread.
    void Write(const std::string& text);
    // Entries are on disk once Write returns; kept for callers that mark the end of a group.
    void Flush() {}

private:
    bool Open();
    void Rotate();

    std::string m_path;
    std::uint64_t m_rotateBytes;
    std::uint64_t m_size = 0;
    int m_fd = -1;
    std::mutex m_mutex; // for Write
};

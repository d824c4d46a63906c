#pragma once

#include <string>

#include <sys/types.h>

class CDbConnection;

// A SQLite file a connection of a thread's own is open on, and whether the file at its path is still that one: rows
// written into a file replaced or removed under the connection would be lost with it.
class CFollowedFile final
{
public:
    explicit CFollowedFile(std::string path) : m_path(std::move(path)) {}
    const std::string& Path() const { return m_path; }

    // Connects to the file; never to a missing one, where the driver would make an empty database.
    bool Open(CDbConnection& connection);
    enum class EFollow
    {
        Same,     // the connection is open on the file at the path
        Reopened, // the file was replaced (or the connection closed): it is open on the one there now
        Missing,  // there is no file at the path, or it cannot be opened
    };
    EFollow Follow(CDbConnection& connection);

private:
    std::string m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

/*
 * Ties a connection to the device and inode its path had when opened, and reconnects once the path
 * names another file.
 */
#include "core/storage/FollowedFile.h"

#include <sys/stat.h>

#include "core/storage/DbConnection.h"

bool CFollowedFile::Open(CDbConnection& connection)
{
    struct stat info = {};
    if (::stat(m_path.c_str(), &info) != 0 || !connection.Connect(m_path)) {
        return false;
    }
    m_device = info.st_dev;
    m_inode = info.st_ino;
    return true;
}

CFollowedFile::EFollow CFollowedFile::Follow(CDbConnection& connection)
{
    struct stat info = {};
    const bool present = ::stat(m_path.c_str(), &info) == 0;
    if (connection.Connected() && present && info.st_dev == m_device && info.st_ino == m_inode) {
        return EFollow::Same;
    }
    // Closed even if nothing can be reopened, so no write reaches the replaced file.
    connection.Disconnect();
    return present && Open(connection) ? EFollow::Reopened : EFollow::Missing;
}

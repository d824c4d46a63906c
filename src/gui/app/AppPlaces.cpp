/*
 * Decides where the database, log and sounds live, and prepares the user's folders for an
 * installed copy. FindPlaces only looks and fills in paths; PreparePlaces then acts on its result
 * and must succeed before an installed copy can count on its database being there.
 */
#include "gui/app/AppPlaces.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/Version.h"

namespace {
const char* const kFolder = "tallyvane";

bool MakeOwnFolder(const QString& path, QString* error)
{
    // A folder that already exists keeps the permissions it has.
    if (QFileInfo(path).isDir()) {
        return true;
    }
    if (!QDir().mkpath(path)) {
        *error = "cannot make the folder " + path;
        return false;
    }
    // Only the user's own files live there.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}
} // namespace

QString XdgHome(const QProcessEnvironment& env, const QString& variable, const QString& fallback)
{
    // A relative value is invalid by the base directory rules and is ignored.
    const QString value = env.value(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return QDir::cleanPath(value);
    }
    QString home = env.value("HOME");
    if (home.isEmpty()) {
        // Only when HOME is unset or empty does Qt's own idea of the home folder count.
        home = QDir::homePath();
    }
    return QDir::cleanPath(home + "/" + fallback);
}

CAppPlaces FindPlaces(const QString& executableDir, const QProcessEnvironment& env)
{
    CAppPlaces places;
    const QDir bin(executableDir);
    const QString shared = QDir::cleanPath(bin.filePath(TALLYVANE_BIN_TO_DATA));
    // The supplied database is the mark of an installed copy; without that file the build tree's
    // places are returned and installed stays false.
    if (!QFileInfo(shared + "/news.dat").isFile()) {
        places.database = bin.filePath("news.dat");
        places.log = "Log.txt";
        return places;
    }
    places.installed = true;
    places.sharedDir = shared;
    places.dataDir = XdgHome(env, "XDG_DATA_HOME", ".local/share") + "/" + kFolder;
    places.stateDir = XdgHome(env, "XDG_STATE_HOME", ".local/state") + "/" + kFolder;
    places.database = places.dataDir + "/news.dat";
    places.suppliedDatabase = shared + "/news.dat";
    places.log = places.stateDir + "/Log.txt";
    places.soundFolders = QStringList{places.dataDir, places.sharedDir};
    return places;
}

CAppPlaces FindPlaces()
{
    return FindPlaces(QCoreApplication::applicationDirPath(), QProcessEnvironment::systemEnvironment());
}

bool PreparePlaces(const CAppPlaces& places, QString* error)
{
    if (!places.installed) {
        return true;
    }
    // The state folder comes first, and a failure there stops the work before the data folder is
    // tried.
    if (!MakeOwnFolder(places.stateDir, error) || !MakeOwnFolder(places.dataDir, error)) {
        return false;
    }
    if (QFileInfo::exists(places.database)) {
        return true;
    }
    // Copied under another name and renamed, so a broken copy is never taken for the user's database.
    const QString part = places.database + ".part";
    // QFile::copy does not overwrite, so a part file left by an interrupted start would make each
    // later copy fail.
    QFile::remove(part);
    if (!QFile::copy(places.suppliedDatabase, part)) {
        *error = "cannot copy " + places.suppliedDatabase + " to " + places.dataDir;
        return false;
    }
    // The copy takes over the permissions of the supplied file, which may be read-only; the user
    // must be able to write to the database.
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
    // QFile::rename does not replace an existing file either, so a database that has appeared in
    // the meantime is kept and the start reports an error.
    if (!QFile::rename(part, places.database)) {
        QFile::remove(part);
        *error = "cannot make " + places.database;
        return false;
    }
    return true;
}

#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Where the program keeps its files. A build tree keeps them where they have always been: the database
// beside the executable, Log.txt in the current folder. An installed copy (its executable in a prefix
// that holds share/tallyvane/news.dat) keeps the user's files in the XDG places.
struct CAppPlaces
{
    bool installed = false;
    QString sharedDir;        // installed: <prefix>/share/tallyvane, read-only
    QString dataDir;          // installed: $XDG_DATA_HOME/tallyvane
    QString stateDir;         // installed: $XDG_STATE_HOME/tallyvane
    QString database;         // opened unless the user chose another file
    QString suppliedDatabase; // installed: copied to database at the first start
    QString log;              // relative in a build tree: the current folder
    QStringList soundFolders; // searched after the current folder and the executable's
};

// $variable when it holds an absolute path, else $HOME/fallback (the XDG base directory rules).
QString XdgHome(const QProcessEnvironment& env, const QString& variable, const QString& fallback);

CAppPlaces FindPlaces(const QString& executableDir, const QProcessEnvironment& env);
// This process's places.
CAppPlaces FindPlaces();

// Installed only: makes the user's folders and copies the supplied database when the user has none yet;
// an existing database is never replaced. False, with the reason, when that could not be done.
bool PreparePlaces(const CAppPlaces& places, QString* error);

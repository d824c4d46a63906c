/*
 * Keeps the login entry as one small text file and holds no state: each call works out the path
 * afresh from the environment. Turning the switch on rewrites the entire entry, turning it off
 * deletes the file, and the query reads the file back line by line.
 */
#include "gui/platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/Version.h"
#include "gui/app/AppPlaces.h"

QString AutostartEntryPath(const QProcessEnvironment& env)
{
    return XdgHome(env, "XDG_CONFIG_HOME", ".config") + "/autostart/" TALLYVANE_APP_ID ".desktop";
}

bool IsAutostartOn(const QProcessEnvironment& env)
{
    QFile file(AutostartEntryPath(env));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    while (!file.atEnd()) {
        // The whole trimmed line has to match, so the line end is no obstacle. Such an entry
        // counts as off although its file exists.
        if (file.readLine().trimmed() == "Hidden=true") {
            return false;
        }
    }
    return true;
}

QString DesktopExecQuoted(const QString& path)
{
    // Inside double quotes, ", `, $ and \ are escaped with a backslash; the file format then doubles every \.
    QString quoted;
    for (QChar c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
        if (c == '%') {
            quoted += '%'; // field codes start with %
        }
    }
    quoted = "\"" + quoted + "\"";
    // Doubling comes last so that it covers the backslashes added above: a$b becomes a\$b in the
    // loop and a\\$b here.
    return quoted.replace("\\", "\\\\");
}

bool SetAutostart(bool on, const QString& executable, const QProcessEnvironment& env)
{
    const QString path = AutostartEntryPath(env);
    if (!on) {
        // Removing an entry that is not there counts as success.
        return !QFileInfo::exists(path) || QFile::remove(path);
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    // The old entry stays in place until commit(), which also reports a failed write().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        return false;
    }
    const QString entry = "[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tallyvane\n"
                          "Comment=Watches the news headlines of a market sector\n"
                          "Exec=" +
                          DesktopExecQuoted(QFileInfo(executable).absoluteFilePath()) +
                          "\n"
                          "Icon=" TALLYVANE_APP_ID "\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n";
    file.write(entry.toUtf8());
    return file.commit();
}

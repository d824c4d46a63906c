#pragma once

#include <QProcessEnvironment>
#include <QString>

// "Start at login": an XDG autostart entry, $XDG_CONFIG_HOME/autostart/<application id>.desktop, that
// starts this executable.
QString AutostartEntryPath(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
// True when the entry is there and not switched off (Hidden=true).
bool IsAutostartOn(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
// Writes the entry for executable, or removes it; false when the file could not be written or removed.
bool SetAutostart(bool on, const QString& executable,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
// The Exec value that runs path with no arguments, quoted as the desktop entry rules ask.
QString DesktopExecQuoted(const QString& path);

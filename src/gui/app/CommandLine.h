#pragma once

// The program's command line, read once in main() before any application object or window exists.
//
// Options that shape the windowed program (such as --allow-second) are read with IsSet() after parsing.
//
// An action that runs WITHOUT a display (no window, only a QCoreApplication, never handed over to a copy
// that is already running) is ONE entry in the table CommandActions() in CommandLine.cpp: its
// QCommandLineOption (with a value name when it takes a value) and a function that gets a CCommandContext
// and returns the exit status. main() sees the option, builds a QCoreApplication, runs the function and
// exits; --help lists it. An action that needs the user's database calls PreparePlaces(context.places)
// first, as the windowed start does, and opens context.databasePath.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <vector>

#include "gui/app/AppPlaces.h"

struct CCommandContext
{
    const QCommandLineParser& parser; // values of the action's options: parser.value("name")
    const CAppPlaces& places;
    QString settingsFile; // the settings file the windowed program reads
    QString databasePath; // the database the windowed program opens (the one last chosen, else the default)
    QTextStream& out;
    QTextStream& err;
};

struct CCommandAction
{
    QCommandLineOption option;
    int (*run)(const CCommandContext& context);
    std::vector<QCommandLineOption> qualifiers; // options only this action reads (--since of --export-history)
};

// The actions that need no display, in the order --help lists them.
const std::vector<CCommandAction>& CommandActions();

class CCommandLine final
{
public:
    // The arguments as given, the program name first. Qt's own options (-platform, -style, ...) are
    // accepted here and left to QApplication; so is everything from --webEngineArgs on.
    explicit CCommandLine(const QStringList& arguments);
    CCommandLine(int argc, char** argv);
    CCommandLine(const CCommandLine&) = delete;
    CCommandLine& operator=(const CCommandLine&) = delete;

    bool Ok() const { return m_ok; }
    QString Error() const { return m_parser.errorText(); }
    bool IsSet(const QString& name) const { return m_parser.isSet(name); }
    bool AllowSecond() const { return IsSet("allow-second"); }

    // The display-free action asked for, or null when the windowed program starts.
    const CCommandAction* Action() const { return m_action; }
    // Runs Action() with this process's places and settings; needs a QCoreApplication.
    int RunAction(QTextStream& out, QTextStream& err) const;
    int RunAction(const CCommandContext& context) const { return m_action->run(context); }
    const QCommandLineParser& Parser() const { return m_parser; }

private:
    QCommandLineParser m_parser;
    bool m_ok = false;
    const CCommandAction* m_action = nullptr;
};

// The database the windowed program opens without asking: the file last chosen when it is there, else
// the default of the places.
QString RememberedDatabase(const QString& settingsFile, const QString& defaultDatabase);

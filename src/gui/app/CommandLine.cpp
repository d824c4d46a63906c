/*
 * Parses the command line and runs the actions that end without opening a window: help, version,
 * imports and the history export. CommandActions is the single table behind it: the constructor
 * registers its options and picks the chosen entry, and RunAction gathers the places, settings
 * file and database path into a context for it. Handlers return the exit code: 0 for success, 1
 * when the store or the work fails, 2 for a malformed date.
 */
#include "gui/app/CommandLine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "core/Version.h"
#include "core/directory/DirectoryImport.h"
#include "core/storage/History.h"
#include "gui/app/HeadlessStore.h"
#include "gui/dialogs/SelectDatabaseDlg.h"
#include "gui/platform/QtProfile.h"

namespace {
int ShowHelp(const CCommandContext& context)
{
    context.out << context.parser.helpText();
    return 0;
}

// The log path can be relative, as it is in a build tree, so it is made absolute against the
// current folder before it is shown.
int ShowVersion(const CCommandContext& context)
{
    context.out << "Tallyvane " TALLYVANE_VERSION "\n"
                << "Database: " << QDir::toNativeSeparators(context.databasePath) << "\n"
                << "Log: " << QDir::toNativeSeparators(QFileInfo(context.places.log).absoluteFilePath()) << "\n"
                << "Settings: " << QDir::toNativeSeparators(context.settingsFile) << "\n";
    return 0;
}

// An import from a script: the report goes to standard output on success, to standard error otherwise.
int Import(const CCommandContext& context, bool (*import)(CDatabase&, const std::string&, std::string&),
           const QString& option)
{
    // Nothing is printed here when the store does not open; the exit code of 1 is the same as for
    // an import that fails.
    CHeadlessStore store(context);
    if (!store.Open()) {
        return 1;
    }
    std::string report;
    bool imported = import(store.Db(), context.parser.value(option).toStdString(), report);
    (imported ? context.out : context.err) << QString::fromStdString(report) << "\n";
    return imported ? 0 : 1;
}

int ImportDirectory(const CCommandContext& context)
{
    return Import(context, &ImportDirectoryFile, "import-directory");
}

int ImportCustom(const CCommandContext& context)
{
    // The lambda captures nothing, so it converts to the plain function pointer Import takes, and
    // it supplies the extra argument that ImportCustomListFile wants.
    return Import(
        context,
        [](CDatabase& db, const std::string& path, std::string& report) {
            return ImportCustomListFile(db, path, false, report);
        },
        "import-custom");
}

int ExportHistory(const CCommandContext& context)
{
    CHistoryFilter filter;
    if (context.parser.isSet("since")) {
        const QDate since = QDate::fromString(context.parser.value("since"), Qt::ISODate);
        // Checked before the store is opened, so a mistyped day returns 2 without touching the
        // database.
        if (!since.isValid()) {
            context.err << "--since wants a date as YYYY-MM-DD, not " << context.parser.value("since") << "\n";
            return 2;
        }
        // The day starts at midnight UTC, not local time, to match the UTC times of the export:
        // the second day of 1970 gives 86400 seconds.
        filter.fromUtc = IsoUtc(QDateTime(since, QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
    }
    // Without --symbol the value is an empty string.
    filter.symbol = context.parser.value("symbol").toStdString();
    CHeadlessStore store(context);
    if (!store.Open()) {
        return 1;
    }
    const QString path = context.parser.value("export-history");
    std::string error;
    if (!WriteHistoryCsv(store.Db(), filter, path.toStdString(), nullptr, error)) {
        context.err << "Cannot export the history to " << path << ": " << QString::fromStdString(error) << "\n";
        return 1;
    }
    return 0;
}

// QApplication's own options, so that they can stand on the command line beside ours.
const char* const kQtValueOptions[] = {"platform",
                                       "platformpluginpath",
                                       "platformtheme",
                                       "plugin",
                                       "qwindowgeometry",
                                       "qwindowicon",
                                       "qwindowtitle",
                                       "display",
                                       "geometry",
                                       "style",
                                       "stylesheet",
                                       "session",
                                       "name",
                                       "title",
                                       "qmljsdebugger"};
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
} // namespace

const std::vector<CCommandAction>& CommandActions()
{
    // Built once and kept for the whole run, so pointers to its entries, such as m_action, stay
    // valid. The order matters, because the first entry found on the command line wins. Qualifiers
    // are stored with their action but do not select it: --since alone starts nothing.
    static const std::vector<CCommandAction> actions = {
        {QCommandLineOption({"h", "help"}, "Shows these options and ends."), &ShowHelp, {}},
        {QCommandLineOption({"v", "version"}, "Shows the version and where the database and the log are, and ends."),
         &ShowVersion,
         {}},
        {QCommandLineOption("import-directory",
                            "Replaces the market directory with the rows of a CSV file (symbol, name, sector and "
                            "industry columns found by their header names), and ends.",
                            "FILE.csv"),
         &ImportDirectory,
         {}},
        {QCommandLineOption("import-custom",
                            "Adds the symbols of a file (one a line, or a CSV file with a symbol column) to the "
                            "Custom list, and ends.",
                            "FILE"),
         &ImportCustom,
         {}},
        {QCommandLineOption("export-history",
                            "Writes the stored headlines to a CSV file (UTF-8, Published in UTC), newest first, and "
                            "ends.",
                            "FILE.csv"),
         &ExportHistory,
         {QCommandLineOption("since", "With --export-history: only headlines published on or after this day.",
                             "YYYY-MM-DD"),
          QCommandLineOption("symbol", "With --export-history: only this symbol's headlines.", "SYM")}},
    };
    return actions;
}

CCommandLine::CCommandLine(const QStringList& arguments)
{
    m_parser.setApplicationDescription("Tallyvane watches the news headlines of a market sector.");
    // Lets long names stand after a single dash, as Qt's own options are usually written; by
    // default "-style" would be read as the five short options s, t, y, l and e.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOption(QCommandLineOption(
        "allow-second", "Opens another window even when Tallyvane already runs on the same settings and database."));
    for (const CCommandAction& action : CommandActions()) {
        m_parser.addOption(action.option);
        for (const QCommandLineOption& qualifier : action.qualifiers) {
            m_parser.addOption(qualifier);
        }
    }
    // These are registered only so that parse() does not reject them as unknown, and they stay out
    // of the help text. The ones in this list take a value, so the word after them is consumed
    // with them.
    for (const char* name : kQtValueOptions) {
        QCommandLineOption option(name, QString(), "value");
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }
    for (const char* name : kQtFlagOptions) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }

    // Qt WebEngine takes what follows this word for Chromium.
    QStringList ours = arguments;
    const int webEngine = ours.indexOf("--webEngineArgs");
    if (webEngine >= 0) {
        // Keeps only the words before the marker, so Chromium's switches cannot make the parse
        // fail: "-v --webEngineArgs --x" is parsed as "-v".
        ours = ours.mid(0, webEngine);
    }
    m_ok = m_parser.parse(ours);
    // After a failed parse no action is looked for, as the options read so far cannot be relied
    // on.
    if (!m_ok) {
        return;
    }
    for (const CCommandAction& action : CommandActions()) {
        // One name is enough, as isSet also finds the option under its other names: asking for "h"
        // is true for --help. With both --help and --version given, help runs, as it stands first
        // in the table.
        if (m_parser.isSet(action.option.names().constFirst())) {
            m_action = &action;
            break;
        }
    }
}

namespace {
QStringList ArgumentList(int argc, char** argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i) {
        // argv holds bytes in the system's local encoding, so file names with other than ASCII
        // letters need this conversion.
        list << QString::fromLocal8Bit(argv[i]);
    }
    return list;
}
} // namespace

CCommandLine::CCommandLine(int argc, char** argv) : CCommandLine(ArgumentList(argc, argv)) {}

int CCommandLine::RunAction(QTextStream& out, QTextStream& err) const
{
    const CAppPlaces places = FindPlaces();
    // The QSettings object is made only to learn its file name. The organization and application
    // names must be set before this point, since the path is built from them.
    const QString settingsFile =
        QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName()).fileName();
    const CCommandContext context{m_parser, places, settingsFile, RememberedDatabase(settingsFile, places.database),
                                  out,      err};
    return RunAction(context);
}

// The path saved in the settings is used only while it still names a file; when it is empty, or
// the file has been moved or deleted, the default is returned. The settings themselves are not
// changed.
QString RememberedDatabase(const QString& settingsFile, const QString& defaultDatabase)
{
    CQtProfile profile(settingsFile);
    const QString remembered = QString::fromStdString(profile.GetString(kStartUpSection, kDbPathValue, ""));
    return !remembered.isEmpty() && QFileInfo(remembered).isFile() ? remembered : defaultDatabase;
}

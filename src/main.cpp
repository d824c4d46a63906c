/*
 * Starts the program either as a command-line tool or as a windowed application. A bad command
 * line ends it with status 1, and an action runs without any window and returns its own status.
 * Otherwise the settings file and database path are first offered to a copy that may already be
 * running, and the application object is built when no copy takes them over. The instance's
 * callback reaches that object through the shared pointer running.
 */
#include <QApplication>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

#include "core/Version.h"
#include "gui/app/AppPlaces.h"
#include "gui/app/CommandLine.h"
#include "gui/app/SingleInstance.h"
#include "gui/app/ZellickApp.h"
#include "gui/dialogs/SelectDatabaseDlg.h"
#include "gui/mainwnd/MainFrame.h"
#include "gui/platform/FontsAhead.h"
#include "gui/platform/QtProfile.h"

namespace {
bool ShowWindow(QWidget* window)
{
    if (!window) {
        return false;
    }
    // Clears the minimized bit alone, so a window that was maximized comes back maximized.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // Qt WebEngine refuses to start its sandbox as root.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // Qt derives its default settings and data paths from these names, so they are set before
    // anything below asks for a path.
    QCoreApplication::setApplicationName("Tallyvane");
    QCoreApplication::setOrganizationName("Corbanek Tallyvane");
    QCoreApplication::setApplicationVersion(TALLYVANE_VERSION);

    const CCommandLine commandLine(argc, argv);
    if (!commandLine.Ok()) {
        std::fprintf(stderr, "tallyvane: %s\nTry 'tallyvane --help'.\n", qPrintable(commandLine.Error()));
        return 1;
    }
    if (commandLine.Action()) {
        QCoreApplication application(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return commandLine.RunAction(out, err);
    }

    CFontsAhead fonts;
    QApplication application(argc, argv);
    fonts.Ready();
    QGuiApplication::setDesktopFileName(TALLYVANE_APP_ID);

    const CAppPlaces places = FindPlaces();
    QString problem;
    if (!PreparePlaces(places, &problem)) {
        std::fprintf(stderr, "tallyvane: %s\n", qPrintable(problem));
    }

    // A later start on the same settings and database shows this copy's window instead of a second one.
    CQtProfile profile;
    const QString settingsFile = profile.Settings().fileName();
    CZellickApp* running = nullptr;
    CSingleInstance instance;
    // Captured by reference: while running is null and no modal dialog is open, the answer is
    // false.
    instance.SetShowWindow([&running] {
        QWidget* modal = QApplication::activeModalWidget();
        return ShowWindow(modal ? modal : running ? running->MainFrame() : nullptr);
    });
    auto handedOver = [&](const QString& database) {
        // When a second copy is allowed, Claim is not called at all.
        if (commandLine.AllowSecond() ||
            instance.Claim(settingsFile, database) != CSingleInstance::EClaim::HandedOver) {
            return false;
        }
        std::fprintf(stderr,
                     instance.Answered() ? "Tallyvane already runs on %s; its window was brought forward.\n"
                                         : "Tallyvane already runs on %s; it has no window yet.\n",
                     qPrintable(database));
        return true;
    };
    const QString remembered = RememberedDatabase(settingsFile, places.database);
    if (handedOver(remembered)) {
        return 0;
    }
    const QString database =
        QString::fromStdString(ResolveDatabasePath(profile, places.database.toStdString(), nullptr));
    // Claimed again just when resolving settled on another file than the remembered one.
    if (database != remembered && handedOver(database)) {
        return 0;
    }

    CAppOptions options;
    options.databasePath = database.toStdString();
    options.logPath = places.log.toStdString();
    options.soundFolders = places.soundFolders;
    // Remains 1 when InitInstance fails and the event loop is never entered.
    int status = 1;
    {
        CZellickApp app(options);
        running = &app;
        if (app.InitInstance()) {
            status = QApplication::exec();
        }
        // Cleared before app is destroyed at the end of the block, so the callback cannot reach a
        // window that is going away.
        running = nullptr;
    }
    return status;
}

// Takes the README's picture of the main window at work: the program gathers the directory from an
// in-process finance site, watches a sector with two notification phrases, and is photographed while
// headlines come in.  Usage: tallyvane-screenshot OUTPUT.png

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "FinanceSite.h"
#include "core/storage/TableOps.h"
#include "gui/app/ZellickApp.h"
#include "gui/mainwnd/MainFrame.h"
#include "gui/mainwnd/NotifyBar.h"

namespace {
// Runs a nested event loop for ms milliseconds, so that posted messages, timers and painting go on
// while main waits. A plain sleep would freeze the window and the jobs that depend on this thread.
void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Checks done about every 20 ms, with events handled in between. The condition is tested before
// the clock, so one that already holds gives true even with a timeout of 0.
bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        Wait(20);
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    QTemporaryDir folder;
    // The program works on a copy in a temporary folder, together with its profile and log, so the
    // supplied database stays as it is.
    QString database = folder.filePath("news.dat");
    if (!QFile::copy(QStringLiteral(TALLYVANE_SUPPLIED_DB), database)) {
        std::fprintf(stderr, "cannot copy the supplied database\n");
        return 1;
    }

    CFinanceSite site({42, 300, 2, true});
    site.Start(0);
    CAppOptions options;
    options.profileFile = folder.filePath("profile.ini");
    options.databasePath = database.toStdString();
    options.logPath = folder.filePath("Log.txt").toStdString();
    options.showQuickStart = false;
    {
        // The site must be started by now, because Host() holds the real port only after binding.
        // The block ends this profile object before the app is constructed with the same file
        // name.
        CQtProfile profile(options.profileFile);
        for (const char* host : {"QuoteHost", "DirectoryHost", "WebHost"}) {
            profile.SetString("Settings", host, site.Host());
        }
    }
    CZellickApp app(options);
    app.Prompter().SetUnattended(true);
    if (!app.InitInstance()) {
        return 1;
    }
    CMainFrame& frame = *app.MainFrame();
    frame.resize(1280, 820);

    auto idle = [&] { return app.Scheduler().JobCode() == kJobNone; };
    for (int message : {kMsgStartSectorDir, kMsgStartIndustryDir, kMsgStartSecurityDir}) {
        app.PostThreadMessage(message);
        // Gives the posted message time to start its job. Polled at once, the scheduler could
        // still report kJobNone and the wait would end too early.
        Wait(50);
        if (!WaitFor(idle, 120000)) {
            std::fprintf(stderr, "a directory job did not finish\n");
            return 1;
        }
    }
    app.Db().Execute(Sql::kPrefsSectorUpdate, {"Technology"});
    for (const char* phrase : {"earnings", "merger"}) {
        AddPhrase(app.Db(), "Technology", phrase);
    }
    app.PostThreadMessage(kMsgRun);
    // With a headline every 2 seconds per symbol, 600 seconds make 300 more due at once for each.
    site.AdvanceTime(std::chrono::seconds(600));
    WaitFor([&] { return frame.NotifyBar().List().RowCount() >= 3; }, 60000);
    Wait(1500);

    if (!frame.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

#pragma once

// What bench_ProgramBench and its child (child/ProgramChild.cpp) share: the program as a benchmark runs it, the
// waits, the resident set.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "ProgramRun.h"
#include "core/app/JobCodes.h"
#include "gui/mainwnd/MainFrame.h"

inline long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

inline void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template <typename Condition> bool WaitFor(Condition done, int timeoutMs, int pollMs = 20)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        Wait(pollMs);
    }
    return true;
}

// The real program on a fresh database, its hosts pointed at the site; or on a folder made ready beforehand, so that
// a timed start does only what the program does.
struct CBenchProgram
{
    CTempDir dir;
    CProgramRun run;
    std::unique_ptr<CZellickApp>& app = run.app;

    explicit CBenchProgram(const std::string& siteHost) : run(dir, PrepareFolder(dir, siteHost)) { Start(); }
    CBenchProgram(std::string readyFolder, const char* database)
        : dir(std::move(readyFolder)), run(dir, dir.File(database))
    {
        Start();
    }
    void Start()
    {
        if (!app->InitInstance()) {
            std::fprintf(stderr, "start-up failed\n");
            std::exit(1);
        }
    }
    static std::string PrepareFolder(const CTempDir& dir, const std::string& siteHost)
    {
        if (!siteHost.empty()) {
            CProgramRun::UseSite(dir, siteHost);
        }
        const std::string database = FreshDatabase(dir);
        CProgramRun::KeepOffTheDesktop(dir);
        return database;
    }
    int PagesRead() { return std::atoi(app->MainFrame()->PaneText(2).toStdString().c_str()); }
    bool JobDone() { return app->Scheduler().JobCode() == kJobNone; }
};

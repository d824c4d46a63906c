#pragma once

// The real application object on files in a test's folder, with fakes for the speakers and the clock and
// every message box answered without showing it. Start-up is left to the test (InitInstance).

#include <memory>
#include <string>

#include "FakePorts.h"
#include "TestSupport.h"
#include "gui/app/ZellickApp.h"
#include "gui/platform/QtProfile.h"

struct CProgramRun
{
    CFakeSound sound;
    CFakeClock clock;
    std::unique_ptr<CZellickApp> app;

    CProgramRun(const CTempDir& dir, const std::string& database)
    {
        CAppOptions options;
        options.profileFile = ProfileFile(dir);
        options.databasePath = database;
        options.logPath = dir.File("Log.txt");
        options.sound = &sound;
        options.clock = &clock;
        options.showQuickStart = false;
        KeepOffTheDesktop(dir);
        app = std::make_unique<CZellickApp>(options);
        app->Prompter().SetUnattended(true);
    }

    static QString ProfileFile(const CTempDir& dir) { return QString::fromStdString(dir.File("profile.ini")); }
    // A run in a test keeps off the desktop of whoever runs it; a test with a bus of its own turns them on. Written
    // only when the profile does not say so yet, since a write waits for the disk.
    static void KeepOffTheDesktop(const CTempDir& dir)
    {
        CQtProfile profile(ProfileFile(dir));
        if (profile.GetInt("Notification", "Desktop", 1) != 0) {
            profile.SetInt("Notification", "Desktop", 0);
        }
    }
    // Points the program's hosts at a site before the run starts.
    static void UseSite(const CTempDir& dir, const std::string& host)
    {
        CQtProfile profile(ProfileFile(dir));
        for (const char* name : {"QuoteHost", "DirectoryHost", "WebHost"}) {
            profile.SetString("Settings", name, host);
        }
    }
};

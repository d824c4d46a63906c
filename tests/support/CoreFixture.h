#pragma once

// A job context on a fresh copy of the supplied database (SQLite or PostgreSQL, see FreshStore), with fakes behind
// every port.

#include <memory>

#include "FakePorts.h"
#include "TestSupport.h"
#include "core/app/JobContext.h"

struct CCoreFixture
{
    CTempDir dir;
    CTestStore store = FreshStore(dir);
    std::string dbPath = store.path;
    CLogFile log{dir.File("Log.txt")};
    CDbConnection primary{log, store.connection, "gHoRbUcXe"};
    CDbConnection secondary{log, store.connection, "gHoRbUcXe"};
    CDatabase db{primary, secondary};
    CFakeProfile profile;
    CFakeStatusBar status;
    CFakePrompter prompter;
    CFakeSound sound;
    CFakeClock clock;
    CFakeWaitCursor waitCursor;
    CFakeWaker waker;
    CFakeLists lists;
    CFakeJobControl jobs;
    CSettings settings;
    CJobContext context{db, log, profile, status, prompter, sound, clock, waitCursor, waker, lists, jobs, settings};

    CCoreFixture() { Open(); }
    // On a store made elsewhere, such as a cluster of the test's own.
    explicit CCoreFixture(CTestStore given) : store(std::move(given)) { Open(); }
    void Open()
    {
        primary.Connect(dbPath);
        secondary.Connect(dbPath);
    }
    // Another copy of the program on first's store: its own folder, log, connections and ports.
    struct CSameStore
    {
        const CCoreFixture& first;
    };
    explicit CCoreFixture(CSameStore same) : store(same.first.store) { Open(); }
    std::string LogText()
    {
        log.Flush();
        return ReadFile(dir.File("Log.txt"));
    }
    // How often text stands in the log.
    int LogCount(const std::string& text)
    {
        const std::string logText = LogText();
        int count = 0;
        for (std::size_t at = logText.find(text); at != std::string::npos; at = logText.find(text, at + 1)) {
            ++count;
        }
        return count;
    }
};

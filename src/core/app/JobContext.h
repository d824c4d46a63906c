#pragma once

#include <memory>
#include <string>

#include "core/app/Job.h"
#include "core/app/Settings.h"
#include "core/log/LogFile.h"
#include "core/ports/IAlertNotifier.h"
#include "core/ports/IClock.h"
#include "core/ports/IHeadlineList.h"
#include "core/ports/IProfile.h"
#include "core/ports/IPrompter.h"
#include "core/ports/ISoundPlayer.h"
#include "core/ports/IStatusBar.h"
#include "core/ports/IWaitCursor.h"
#include "core/ports/IWaker.h"
#include "core/storage/Database.h"
#include "core/storage/StoreHealth.h"
#include "core/web/PageSession.h"
#include "core/web/PolitenessGate.h"

// Everything a job reaches outside itself, handed in when it is built.
struct CJobContext
{
    CDatabase& db;
    CLogFile& log;
    IProfile& profile;
    IStatusBar& status;
    IPrompter& prompter;
    ISoundPlayer& sound;
    const IClock& clock;
    IWaitCursor& waitCursor;
    IWaker& waker;
    IHeadlineLists& lists;
    IJobControl& jobs;
    const CSettings& settings;
    IAlertNotifier* alerts = nullptr;    // null: alerts stay in the bars
    CPolitenessGate* gate = nullptr;     // the program's one gate; null: a job keeps a gate of its own
    CStoreHealth* storeHealth = nullptr; // null: every store is tried
    // Copies of the program share this store (a server): the headline job splits the requests with them by
    // leases, takes turns at hosts with them and shows what they store. False: it works alone.
    bool shareStore = false;
    // A SQLite file whose log the program checkpoints from a thread of its own: the headline job stores into it
    // from a thread too. Empty: the job stores on its own thread.
    std::string storeFile{};

    // A read that failed because the store just paused is no answer: the step is taken again once it is back.
    bool StorePaused() const { return storeHealth && storeHealth->Paused(); }
    CPageSessionServices SessionServices() const { return SessionServicesFor(settings, log, waker, clock); }
    // The program's gate, else the caller's own, made at first use: a job built without the program's gate still
    // keeps the intervals.
    CPolitenessGate& GateOr(std::unique_ptr<CPolitenessGate>& own) const
    {
        if (gate) {
            return *gate;
        }
        if (!own) {
            own = MakeSystemGate(log);
        }
        return *own;
    }
};

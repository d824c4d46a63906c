#pragma once

#include "app/Job.h"
#include "app/Settings.h"
#include "ports/IClock.h"
#include "ports/IHeadlineList.h"
#include "ports/IProfile.h"
#include "ports/IPrompter.h"
#include "ports/ISoundPlayer.h"
#include "ports/IStatusBar.h"
#include "ports/IWaitCursor.h"
#include "ports/IWaker.h"
#include "storage/Database.h"
#include "web/LogFile.h"
#include "web/PageSession.h"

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

    CPageSessionServices SessionServices() const
    {
        return {log,
                prompter,
                jobs,
                waker,
                clock,
                settings.connectTimeoutSeconds,
                settings.lowSpeedTimeoutSeconds,
                settings.transferTimeoutSeconds};
    }
};

#pragma once

#include <functional>
#include <string>

#include "app/Job.h"
#include "app/Settings.h"
#include "ports/IClock.h"
#include "ports/IProfile.h"
#include "ports/IPrompter.h"
#include "ports/ISoundPlayer.h"
#include "ports/IWaitCursor.h"
#include "ports/IWaker.h"
#include "storage/Database.h"
#include "web/LogFile.h"

class CGuiHeadlineLists;

// What the windows and dialogs reach outside themselves, handed in when they are built.
struct CGuiServices
{
    CDatabase& db;
    IProfile& profile;
    IPrompter& prompter;
    ISoundPlayer& sound;
    IWaitCursor& waitCursor;
    const CSettings& settings;
    CGuiHeadlineLists& lists;
    CLogFile& log;
    IJobControl& jobs;
    IWaker& waker;
    const IClock& clock;
    // Posts one of the ten thread messages (EThreadMessage) to the application.
    std::function<void(int message)> postThreadMessage;
    // Shows an address in the web window.
    std::function<void(const std::string& url)> openArticle;
    // The in-memory alert switch and interval, changed by the Notification dialog.
    std::function<void(bool on, int intervalSeconds)> setAlertSound;
};

#pragma once

#include <functional>
#include <string>

#include "core/app/Job.h"
#include "core/app/Settings.h"
#include "core/log/LogFile.h"
#include "core/ports/IClock.h"
#include "core/ports/IProfile.h"
#include "core/ports/IPrompter.h"
#include "core/ports/ISoundPlayer.h"
#include "core/ports/IWaitCursor.h"
#include "core/ports/IWaker.h"
#include "core/storage/Database.h"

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
    // The contact the feeds' user agent names, changed by the Headline Sources dialog.
    std::function<void(const std::string& contact)> setContact;
};

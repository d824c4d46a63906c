#pragma once

#include <functional>
#include <string>

#include "app/Settings.h"
#include "ports/IProfile.h"
#include "ports/IPrompter.h"
#include "ports/ISoundPlayer.h"
#include "ports/IWaitCursor.h"
#include "storage/Database.h"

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
    // Posts one of the ten thread messages (EThreadMessage) to the application.
    std::function<void(int message)> postThreadMessage;
    // Shows an address in the web window.
    std::function<void(const std::string& url)> openArticle;
    // The in-memory alert switch and interval, changed by the Notification dialog.
    std::function<void(bool on, int intervalSeconds)> setAlertSound;
};

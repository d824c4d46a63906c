#pragma once

// Window services on a fresh copy of the supplied database and a profile in a temporary file, with fakes
// behind the screen and sound ports. Build one per test case.

#include "CoreFixture.h"
#include "gui/app/GuiServices.h"
#include "gui/platform/QtProfile.h"
#include "gui/views/HeadlineLists.h"

#include <vector>

struct CGuiFixture : CCoreFixture
{
    CQtProfile qtProfile{QString::fromStdString(dir.File("profile.ini"))};
    CGuiHeadlineLists guiLists;
    std::vector<int> posted;           // thread messages posted
    std::vector<std::string> articles; // addresses given to the web window
    std::vector<std::pair<bool, int>> alertSettings;
    std::vector<std::string> contacts; // given by the Headline Sources dialog
    CGuiServices services{db,
                          qtProfile,
                          prompter,
                          sound,
                          waitCursor,
                          settings,
                          guiLists,
                          log,
                          jobs,
                          waker,
                          clock,
                          [this](int message) { posted.push_back(message); },
                          [this](const std::string& url) { articles.push_back(url); },
                          [this](bool on, int interval) { alertSettings.emplace_back(on, interval); },
                          [this](const std::string& contact) { contacts.push_back(contact); }};
};

#pragma once

#include <functional>

struct CPageSessionServices;
struct CSettings;
class IJobControl;
class IPrompter;
class IWaitCursor;

// This build's version as the version page names it.
extern const char* const kThisVersion;

// Help / Check For Update: asks the maker's web host for "//news_version.htm" and tells the user whether a
// newer version exists. The wait cursor shows for the whole run. While the page is on its way pumpEvents
// is called again and again (the window keeps painting); it may be empty, then the call simply waits.
// A host name that cannot be resolved also stops the running job, as it does for the jobs' pages.
void CheckForUpdate(const CPageSessionServices& services, const CSettings& settings, IPrompter& prompter,
                    IJobControl& jobs, IWaitCursor& waitCursor, const std::function<void()>& pumpEvents);

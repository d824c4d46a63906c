/*
 * Fetches the version page through a page session, compares its text with kThisVersion and tells
 * the user the outcome in a message. The fetch is begun, optionally pumped until it finishes, and
 * ended before the page is read. A failed fetch first goes to StopJobWhenOffline, which gets the
 * job control, and then ends the check.
 */
#include "core/web/UpdateCheck.h"

#include <string>

#include "core/Version.h"
#include "core/app/NoConnection.h"
#include "core/app/Settings.h"
#include "core/ports/IPrompter.h"
#include "core/ports/IWaitCursor.h"
#include "core/web/PageSession.h"

const char* const kThisVersion = "Version " TALLYVANE_VERSION;

namespace {

constexpr int kVersionCapacity = 32;
constexpr std::size_t kMessageCapacity = 512;

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Lowers A to Z only, so the comparison does not depend on the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

void CheckForUpdate(const CPageSessionServices& services, const CSettings& settings, IPrompter& prompter,
                    IJobControl& jobs, IWaitCursor& waitCursor, const std::function<void()>& pumpEvents)
{
    CWaitCursorScope wait(waitCursor);
    CPageSession session("Checking Corbanek for updated version.", services);
    session.Connect("http://" + settings.webHost);
    session.BeginFetch("http://" + settings.webHost + "//news_version.htm");
    // With an empty pumpEvents the loop is skipped and EndFetch is called at once.
    while (pumpEvents && !session.FetchFinished()) {
        pumpEvents();
    }
    if (!session.EndFetch()) {
        StopJobWhenOffline(session.LastResult(), prompter, jobs);
        prompter.Message("Server not available. Please try again later.", EPromptIcon::Information);
        return;
    }
    // Zero-filled, so that text is empty rather than garbage if nothing is read into it.
    char version[kVersionCapacity] = {};
    session.Read(version, kVersionCapacity);
    session.Close();
    std::string text = version;
    // Tests for equality only; the numbers in the two texts are not ordered.
    if (EqualNoCase(text, kThisVersion)) {
        prompter.Message("You have the latest version of Tallyvane.    ", EPromptIcon::Information);
        return;
    }
    // The page text is inserted as text, never used as a format.
    std::string message = "Version " + text + " is now available for     \ndownload at " + settings.downloadPlace + ".";
    // Cuts the message to at most 511 characters, however long the download place is.
    if (message.size() > kMessageCapacity - 1) {
        message.resize(kMessageCapacity - 1);
    }
    prompter.Message(message, EPromptIcon::Information);
}

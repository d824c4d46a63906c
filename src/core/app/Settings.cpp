/*
 * Builds the settings from the profile, with the member defaults of CSettings standing in for
 * missing entries, and derives other values from them. LoadSettings repairs what it reads: time
 * spans must be positive, limits are not negative, and a SQLite connection gets a time-out. The
 * store's user, the feeds' agent and a page session's services are then worked out from the
 * finished settings.
 */
#include "core/app/Settings.h"

#include "core/Version.h"
#include "core/ports/IProfile.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace {
const char* const kSection = "Settings";

std::string Text(IProfile& profile, const char* name, const std::string& fallback)
{
    return profile.GetString(kSection, name, fallback);
}

long Seconds(IProfile& profile, const char* name, long fallback)
{
    int value = profile.GetInt(kSection, name, static_cast<int>(fallback));
    // Zero and negative values give the fallback, so a time-out cannot be switched off from the
    // profile. LoadSettings also uses this for FeedMaxAgeHours, where the number is in hours.
    return value > 0 ? value : fallback;
}

std::string LoginName()
{
    // getpwuid_r puts the entry's strings into this buffer, so the name is copied into the
    // returned string before the buffer goes. An entry too large for it makes the call fail, and
    // USER is tried next.
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name) {
        return found->pw_name;
    }
    const char* user = std::getenv("USER");
    return user ? user : "";
}
} // namespace

std::string WithBusyTimeout(const std::string& connectionTemplate)
{
    std::string folded;
    for (char c : connectionTemplate) {
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const bool sqlite = folded.find("driver=sqlite") != std::string::npos;
    // The keyword must open the string or follow a semicolon, so "ConnectTimeout=5" is not taken
    // for "Timeout=".
    const bool hasTimeout = folded.rfind("timeout=", 0) == 0 || folded.find(";timeout=") != std::string::npos;
    if (!sqlite || hasTimeout) {
        return connectionTemplate;
    }
    // "Driver=SQLite3;Database=a.db" becomes "Driver=SQLite3;Database=a.db;Timeout=1;". The
    // separator is added only where it is not there already.
    std::string result = connectionTemplate;
    if (!result.empty() && result.back() != ';') {
        result += ';';
    }
    return result + "Timeout=1;";
}

std::string DefaultFeedUserAgent(const std::string& contact)
{
    std::string agent = std::string("Tallyvane/") + TALLYVANE_VERSION;
    return contact.empty() ? agent : agent + " (+" + contact + ")";
}

CSettings LoadSettings(IProfile& profile)
{
    CSettings defaults;
    CSettings s;
    s.quoteHost = Text(profile, "QuoteHost", defaults.quoteHost);
    s.directoryHost = Text(profile, "DirectoryHost", defaults.directoryHost);
    s.webHost = Text(profile, "WebHost", defaults.webHost);
    s.downloadPlace = Text(profile, "DownloadPlace", defaults.downloadPlace);
    s.supportAddress = Text(profile, "SupportAddress", defaults.supportAddress);
    s.homePage = Text(profile, "HomePage", defaults.homePage);
    s.dbPassword = Text(profile, "DbPassword", defaults.dbPassword);
    s.dbConnection = WithBusyTimeout(Text(profile, "DbConnection", defaults.dbConnection));
    s.deskUser = Text(profile, "DeskUser", defaults.deskUser);
    s.connectTimeoutSeconds = Seconds(profile, "ConnectTimeout", defaults.connectTimeoutSeconds);
    s.lowSpeedTimeoutSeconds = Seconds(profile, "LowSpeedTimeout", defaults.lowSpeedTimeoutSeconds);
    s.transferTimeoutSeconds = Seconds(profile, "TransferTimeout", defaults.transferTimeoutSeconds);
    s.historyRetentionDays =
        std::max(0, profile.GetInt(kSection, "HistoryRetentionDays", defaults.historyRetentionDays));
    s.restoreTodaysHeadlines = profile.GetInt(kSection, "RestoreTodaysHeadlines", 1) != 0;
    s.feedMaxAgeHours = Seconds(profile, "FeedMaxAgeHours", defaults.feedMaxAgeHours);
    s.leaseSeconds = Seconds(profile, "LeaseSeconds", defaults.leaseSeconds);
    s.mainListMaxRows = std::max(0, profile.GetInt(kSection, "MainListMaxRows", defaults.mainListMaxRows));
    s.caFile = Text(profile, "CaFile", defaults.caFile);
    s.proxy = Text(profile, "Proxy", defaults.proxy);
    s.contact = Text(profile, "Contact", defaults.contact);
    s.feedUserAgent = Text(profile, "FeedUserAgent", "");
    // Must come after the contact is read, as the default agent is built from it. An empty entry
    // counts as a missing one.
    if (s.feedUserAgent.empty()) {
        s.feedUserAgent = DefaultFeedUserAgent(s.contact);
    }
    return s;
}

std::string StoreUser(const CSettings& settings, bool sharedStore)
{
    // A configured user wins on either kind of store; the login name is used only on a shared
    // store without one.
    if (!settings.deskUser.empty() || !sharedStore) {
        return settings.deskUser;
    }
    return LoginName();
}

void ApplyContact(CSettings& settings, const std::string& contact)
{
    // Compared with the agent the old contact gives, so this must run before the contact is
    // replaced. If they are equal the agent was a derived one and is rebuilt; any other text is
    // the user's own and stays.
    if (settings.feedUserAgent == DefaultFeedUserAgent(settings.contact)) {
        settings.feedUserAgent = DefaultFeedUserAgent(contact);
    }
    settings.contact = contact;
}

CPageSessionServices SessionServicesFor(const CSettings& settings, CLogFile& log, IWaker& waker, const IClock& clock)
{
    CPageSessionServices services{log, waker, clock};
    services.connectTimeoutSeconds = settings.connectTimeoutSeconds;
    services.lowSpeedTimeoutSeconds = settings.lowSpeedTimeoutSeconds;
    services.transferTimeoutSeconds = settings.transferTimeoutSeconds;
    services.caFile = settings.caFile;
    services.proxy = settings.proxy;
    return services;
}

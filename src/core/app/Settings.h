#pragma once

#include <string>

#include "core/web/PageSession.h"

class IProfile;

// "Tallyvane/<version> (+<contact>)", or "Tallyvane/<version>" without a contact.
std::string DefaultFeedUserAgent(const std::string& contact);

// Settings a user rarely changes and no dialog offers: hosts, addresses, the database password, time-outs.
// They live in the profile section "Settings"; the defaults point at the local finance site.
struct CSettings
{
    std::string quoteHost = "127.0.0.1:8642";
    std::string directoryHost = "127.0.0.1:8642";
    std::string webHost = "127.0.0.1:8642";
    std::string downloadPlace = "the Corbanek web site";
    std::string supportAddress = "support@corbanek.example";
    std::string homePage = "http://127.0.0.1:8642/";
    std::string dbPassword = "gHoRbUcXe";
    // {path} and {password} are replaced; another ODBC driver can be named here.
    // SQLite's Timeout= is how long, in milliseconds, a statement waits for another connection's lock: short,
    // since the jobs run on the window thread and a busy store is retried later instead.
    std::string dbConnection = "Driver=SQLite3;Database={path};NoCreat=1;Timeout=1;PWD={password};";
    // Whose phrases, lists, news and headline sources and sector choice the database's rows are (see StoreUser).
    std::string deskUser;
    long connectTimeoutSeconds = 10;
    long lowSpeedTimeoutSeconds = 20; // a transfer slower than 1 byte/s for this long fails
    long transferTimeoutSeconds = 60;
    int historyRetentionDays = 90;      // History rows first seen longer ago go at start-up; 0 keeps them all
    bool restoreTodaysHeadlines = true; // the main list starts with today's shown headlines from History
    // A feed item published longer ago than this when first seen is stored as seen, neither shown nor alerted.
    long feedMaxAgeHours = 24;
    int mainListMaxRows = 5000; // older rows leave the main list (never NEWS or History); 0: no bound
    // Where copies share a store: a copy that renews no lease for this long (stopped, or dead) loses its request
    // addresses to the others. Longer than a transfer may take, so a slow page is not fetched twice.
    long leaseSeconds = 90;
    // Trusted beside the system's CA certificates when not empty.
    std::string caFile;
    // Overrides http_proxy, https_proxy and no_proxy when not empty ("http://host:port").
    std::string proxy;
    // Named in the feeds' user agent, as feed providers ask for (an address or a web page).
    std::string contact;
    std::string feedUserAgent = DefaultFeedUserAgent("");
};

CSettings LoadSettings(IProfile& profile);

// A SQLite connection template saved without a Timeout= gets the short one; others are left as they are.
std::string WithBusyTimeout(const std::string& connectionTemplate);

// The user of a database's per-user rows: the DeskUser setting, else the login name on a shared server, else
// empty (nobody in particular), so a file one person keeps carries its rows wherever it is copied.
std::string StoreUser(const CSettings& settings, bool sharedStore);

// A new contact; the feeds' agent follows it unless the settings name an agent of their own.
void ApplyContact(CSettings& settings, const std::string& contact);

// What a page session takes from the settings, with the ports it reports to.
CPageSessionServices SessionServicesFor(const CSettings& settings, CLogFile& log, IWaker& waker, const IClock& clock);

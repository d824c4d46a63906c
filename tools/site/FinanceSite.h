#pragma once

#include "SiteTypes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CHeadlineFeed;
class CMarketDirectory;
class CSiteServer;
namespace httplib {
class Server;
class SSLServer;
} // namespace httplib

struct CFinanceSiteOptions
{
    std::uint64_t seed = 1;   // same seed, same directory and headline texts
    int securities = 300;     // companies in the whole directory (9 to 200,000)
    int headlineSeconds = 20; // a new headline per symbol about this often; 0 = none ever appear
    bool quiet = true;        // false: one line per request on stderr
    int rateLimit = 0;        // more requests than this in one second answer 429 with Retry-After: 1 (0: no limit)
    int tlsPort = -1;         // >= 0: the same pages over HTTPS on this port too (0 = any free port)
    std::string certFile = std::string(); // PEM certificate and key for HTTPS
    std::string keyFile = std::string();
};

// The finance site that Tallyvane reads, served by cpp-httplib on 127.0.0.1.
//
// Pages ("/q" and article symbols match in any letter case; anything else answers 404 Not Found):
//   /                          front page with links
//   /p/sectors.html            sector index
//   /p/<sector link>           the sector's industries ("/p/s3.html")
//   /p/<industry link>         the industry's companies ("/p/i3_2.html")
//   /q?s=<symbol>&d=t          quote headline page; a symbol the site does not list gets a page with
//                              "Change Display [...]" and no headlines (status 200)
//   /a/<SYMBOL>/<n>.html       article of headline n (404 until it is published)
//   //news_version.htm         "Version 1.10" and nothing else (also at /news_version.htm)
//   /tallyvane/quickstart.htm  quick start guide
//   /rss/<SYMBOL>              the quote page's headlines as RSS 2.0, /atom/<SYMBOL> as Atom (404 for a symbol
//                              the site does not list); ETag and Last-Modified with 304 answers, gzip when asked
//
// Usage in a test:
//   CFinanceSite site({/*seed*/ 7, /*securities*/ 300, /*headlineSeconds*/ 0});
//   ASSERT_TRUE(site.Start(0));
//   host = "127.0.0.1:" + std::to_string(site.Port());
//   ... site.Companies(), site.Headlines("IBM") ...
//   site.Stop(); // also done by the destructor; it ends open keep-alive connections, so it returns at once
//
// After the three directory jobs the tables should hold exactly: MarketGuideSectors (name, link) per
// Sectors(), MarketGuideIndustries (sector, name, link) per Industries(), MarketGuide (sector, industry,
// name, symbol) per Companies(). The links are relative ("s3.html"): the jobs fetch "/p/" + link.
//
// The accessors may be called from any thread, also while the server runs. The directory is made in the
// constructor and never changes. Headlines depend on the site's clock (time since construction plus
// AdvanceTime); with headlineSeconds 0 they never change, which suits exact comparisons with a page.
class CFinanceSite
{
public:
    explicit CFinanceSite(CFinanceSiteOptions options = {});
    ~CFinanceSite();
    CFinanceSite(const CFinanceSite&) = delete;
    CFinanceSite& operator=(const CFinanceSite&) = delete;

    // Binds 127.0.0.1:port (0 = any free port) and serves on a background thread, and HTTPS as well when the
    // options ask. False when a port cannot be bound, the certificate or key cannot be loaded, or the site
    // already runs.
    bool Start(int port = 0);
    void Stop();
    bool Running() const;
    int Port() const;         // the bound port; 0 before Start
    int TlsPort() const;      // the HTTPS port; 0 when none
    std::string Host() const; // "127.0.0.1:PORT", the host setting the program needs

    const std::vector<CSiteSector>& Sectors() const;                  // in the order of the sector-name table
    const std::vector<CSiteIndustry>& Industries() const;             // sector by sector, by name within a sector
    const std::vector<CSiteCompany>& Companies() const;               // industry by industry, by name within one
    const CSiteCompany* FindCompany(const std::string& symbol) const; // any letter case; null if unknown

    // What the quote page shows now: the listed headlines, newest first, each with a time of day.
    std::vector<CSiteHeadline> Headlines(const std::string& symbol) const;
    // The older entry after them, whose time text is a date only. Empty for an unknown symbol.
    std::optional<CSiteHeadline> DatedHeadline(const std::string& symbol) const;
    // Headlines of the symbol published so far (the newest has number count - 1); 0 if unknown.
    int PublishedCount(const std::string& symbol) const;

    // Moves the site's clock forward: the headlines due within that time appear at once.
    void AdvanceTime(std::chrono::seconds by);

private:
    long long ElapsedMs() const;
    void AddRoutes(httplib::Server& server, bool tls);
    bool WithinRateLimit();

    CFinanceSiteOptions m_options;
    std::unique_ptr<CMarketDirectory> m_directory;
    std::unique_ptr<CHeadlineFeed> m_feed;
    std::unique_ptr<CSiteServer> m_server;
    std::thread m_thread;
    std::atomic<int> m_port{0};
    std::unique_ptr<httplib::SSLServer> m_tlsServer;
    std::thread m_tlsThread;
    std::atomic<int> m_tlsPort{0};
    std::mutex m_rateMutex;
    long long m_rateSecond = -1;
    int m_rateCount = 0;
    std::chrono::steady_clock::time_point m_started;
    std::atomic<long long> m_advancedMs{0};
};

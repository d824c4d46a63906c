/*
 * Serves a made-up finance site on the loopback address, over HTTP and on request over HTTPS too.
 * A request first passes the rate check; its route then looks up a sector, industry or company in
 * the directory, asks the feed for the headlines due at ElapsedMs where it needs them, and gives
 * the result to a page or feed builder. Both servers get the same handlers and share the
 * directory, feed, clock and request counter. The clock runs from construction, not from Start.
 * Start binds before it launches the accept threads, and Stop joins those threads before it
 * destroys the servers.
 */
#include "FinanceSite.h"

#include "HeadlineFeed.h"
#include "MarketDirectory.h"
#include "SiteFeeds.h"
#include "SitePages.h"

#include "SiteServer.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace {

constexpr const char* kHtml = "text/html";

// The Host header goes into the quote page's links, so only a plain host[:port] is taken from it.
std::string LinkHost(const httplib::Request& request, int port)
{
    // Falls back to the loopback address and the given port when the header is missing, longer
    // than 64 characters or holds another character. Brackets and colons are let through for IPv6
    // hosts such as [::1]:8080.
    const std::string host = request.get_header_value("Host");
    bool plain = !host.empty() && host.size() <= 64;
    for (unsigned char c : host)
        plain = plain && (std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']');
    return plain ? host : "127.0.0.1:" + std::to_string(port);
}

// Symbols are echoed in the page for unknown ones; keep them to what a ticker can hold.
std::string CleanSymbol(const std::string& text)
{
    // Drops the characters it does not accept instead of refusing the whole text, so "ibm<b>"
    // becomes "IBMB". It stops at 15 characters, the same limit as in the feed and article routes.
    std::string symbol;
    for (unsigned char c : text) {
        if (symbol.size() >= 15)
            break;
        if (std::isalnum(c) || c == '.' || c == '-' || c == '^')
            symbol += static_cast<char>(std::toupper(c));
    }
    return symbol;
}

} // namespace

// The feed keeps a reference to the directory, so m_directory has to stay declared before m_feed:
// it is then built first and destroyed last. The wall clock gives the headlines their dates, while
// the steady clock measures how much time has passed.
CFinanceSite::CFinanceSite(CFinanceSiteOptions options)
    : m_options(options), m_directory(std::make_unique<CMarketDirectory>(options.seed, options.securities)),
      m_feed(std::make_unique<CHeadlineFeed>(*m_directory, options.seed, options.headlineSeconds, std::time(nullptr))),
      m_started(std::chrono::steady_clock::now())
{
}

CFinanceSite::~CFinanceSite()
{
    // The handlers use this object and its members, and destroying a thread that is still joinable
    // would end the process.
    Stop();
}

long long CFinanceSite::ElapsedMs() const
{
    // The steady clock keeps a change of the system time from publishing or withdrawing headlines.
    const auto real = std::chrono::steady_clock::now() - m_started;
    return std::chrono::duration_cast<std::chrono::milliseconds>(real).count() + m_advancedMs.load();
}

void CFinanceSite::AdvanceTime(std::chrono::seconds by)
{
    // Zero and negative steps are ignored, so the site's clock cannot run back and take away
    // headlines already shown. The sum is atomic because request threads read it meanwhile.
    if (by.count() > 0)
        m_advancedMs += std::chrono::duration_cast<std::chrono::milliseconds>(by).count();
}

bool CFinanceSite::WithinRateLimit()
{
    if (m_options.rateLimit <= 0)
        return true;
    // Requests are counted per whole second of the steady clock, not over a sliding interval. With
    // a limit of 5, the sixth request within a second is refused, and the count starts again when
    // the next second begins. Refused requests count too.
    const long long second =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // Worker threads of both servers come through here, so the second and its count must change
    // together.
    std::lock_guard<std::mutex> lock(m_rateMutex);
    if (second != m_rateSecond) {
        m_rateSecond = second;
        m_rateCount = 0;
    }
    return ++m_rateCount <= m_options.rateLimit;
}

void CFinanceSite::AddRoutes(httplib::Server& server, bool tls)
{
    const std::uint64_t seed = m_options.seed;
    const std::string scheme = tls ? "https" : "http";
    // Routes are added before the port is bound, so the handlers keep a reference to the atomic
    // and read it on each request. A copy taken here would still be 0.
    std::atomic<int>& ownPort = tls ? m_tlsPort : m_port;
    // Runs before any route is matched. Handled sends the 429 answer as it is; Unhandled lets the
    // request go on to its route.
    server.set_pre_routing_handler([this](const httplib::Request&, httplib::Response& res) {
        if (WithinRateLimit())
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 429;
        res.set_header("Retry-After", "1");
        res.set_content("Too many requests\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
    server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(SitePages::FrontPage(*m_directory), kHtml);
    });
    server.Get("/p/sectors.html", [this, seed](const httplib::Request&, httplib::Response& res) {
        res.set_content(SitePages::SectorIndex(*m_directory, seed), kHtml);
    });
    // Sector and industry pages share this pattern, and the directory tells them apart by link. It
    // would also match "sectors.html", so the fixed route for the index has to be registered
    // first.
    server.Get(R"(/p/([A-Za-z0-9_]+\.html))", [this, seed](const httplib::Request& req, httplib::Response& res) {
        const std::string link = req.matches[1];
        if (const auto* sector = m_directory->FindSectorByLink(link))
            res.set_content(SitePages::SectorPage(*m_directory, *sector, seed), kHtml);
        else if (const auto* industry = m_directory->FindIndustryByLink(link))
            res.set_content(SitePages::IndustryPage(*m_directory, *industry, seed), kHtml);
        else
            res.status = 404;
    });
    server.Get("/q", [this, seed, scheme, &ownPort](const httplib::Request& req, httplib::Response& res) {
        const std::string symbol = CleanSymbol(req.get_param_value("s"));
        // An empty symbol skips the lookup and gets the same page as an unknown one.
        const CSiteCompany* company = symbol.empty() ? nullptr : m_directory->FindCompany(symbol);
        if (!company) {
            res.set_content(SitePages::UnknownQuotePage(symbol), kHtml);
            return;
        }
        // The view is a copy made at one moment of the site's clock, so the whole page is built
        // from one consistent list even if headlines come in meanwhile.
        const auto view = m_feed->View(*company, ElapsedMs());
        res.set_content(SitePages::QuotePage(*company, view, LinkHost(req, ownPort.load()), seed, scheme), kHtml);
    });
    // One handler serves both formats. The flag is captured by value, since the loop variable is
    // gone when requests arrive.
    for (const bool atom : {false, true}) {
        server.Get(atom ? R"(/atom/([A-Za-z0-9.^-]{1,15}))" : R"(/rss/([A-Za-z0-9.^-]{1,15}))",
                   [this, atom, scheme, &ownPort](const httplib::Request& req, httplib::Response& res) {
                       const CSiteCompany* company = m_directory->FindCompany(req.matches[1].str());
                       if (!company) {
                           res.status = 404;
                           return;
                       }
                       const auto view = m_feed->View(*company, ElapsedMs());
                       const std::string origin = scheme + "://" + LinkHost(req, ownPort.load());
                       SiteFeeds::Answer(req, res,
                                         atom ? SiteFeeds::AtomFeed(*company, view, origin)
                                              : SiteFeeds::RssFeed(*company, view, origin),
                                         atom ? "application/atom+xml; charset=utf-8"
                                              : "application/rss+xml; charset=utf-8",
                                         SiteFeeds::LastModified(view));
                   });
    }
    // At most nine digits are matched, so std::stoi below stays within int: 999,999,999 fits,
    // while a ten-digit number could throw.
    server.Get(R"(/a/([A-Za-z0-9.^-]{1,15})/([0-9]{1,9})\.html)",
               [this, seed](const httplib::Request& req, httplib::Response& res) {
                   const CSiteCompany* company = m_directory->FindCompany(req.matches[1].str());
                   const auto headline =
                       company ? m_feed->Find(*company, std::stoi(req.matches[2].str()), ElapsedMs()) : std::nullopt;
                   if (headline)
                       res.set_content(SitePages::ArticlePage(*company, *headline, seed), kHtml);
                   else
                       res.status = 404;
               });
    // The program asks for "//news_version.htm"; browsers and people type one slash.
    server.Get(R"(/+news_version\.htm)",
               [](const httplib::Request&, httplib::Response& res) { res.set_content(SitePages::VersionText, kHtml); });
    server.Get("/tallyvane/quickstart.htm", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(SitePages::QuickStartPage(), kHtml);
    });
    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // Fills in only a 404 that has no body yet, which leaves the text of the 429 answer alone.
        if (res.status == 404 && res.body.empty())
            res.set_content(SitePages::NotFoundPage(req.path), kHtml);
    });
    if (!m_options.quiet) {
        server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::fprintf(stderr, "%s %s %d %zu\n", req.method.c_str(), req.target.c_str(), res.status, res.body.size());
        });
    }
}

namespace {

// Gives the port actually bound, or a value of 0 or less on failure, which is what Start tests
// for. Port 0 asks the system for a free one. Only the loopback address is bound, so other
// machines cannot connect.
int Bind(httplib::Server& server, int port)
{
    if (port == 0)
        return server.bind_to_any_port("127.0.0.1");
    return server.bind_to_port("127.0.0.1", port) ? port : -1;
}

} // namespace

bool CFinanceSite::Start(int port)
{
    // A second call is refused before anything is touched. Further down, both servers stay in
    // local variables until both ports are bound, so a failure leaves the site stopped and Start
    // can be called again.
    if (m_server)
        return false;
    auto server = std::make_unique<CSiteServer>();
    // Without it a keep-alive client waits out the delayed acknowledgement on every page.
    server->set_tcp_nodelay(true);
    server->set_keep_alive_max_count(100000);
    server->set_keep_alive_timeout(5);
    // Each open keep-alive connection holds a worker; a web view alone opens several.
    server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    // The routes must be complete before the server listens, because the worker threads read them
    // without a lock.
    AddRoutes(*server, false);

    std::unique_ptr<httplib::SSLServer> tls;
    if (m_options.tlsPort >= 0) {
        tls = std::make_unique<httplib::SSLServer>(m_options.certFile.c_str(), m_options.keyFile.c_str());
        // Fails here when the certificate or key could not be loaded.
        if (!tls->is_valid())
            return false;
        tls->set_tcp_nodelay(true);
        // The stock server holds an idle keep-alive connection until this runs out, also when stopping.
        tls->set_keep_alive_timeout(1);
        tls->new_task_queue = [] { return new httplib::ThreadPool(8); };
        AddRoutes(*tls, true);
    }

    const int bound = Bind(*server, port);
    if (bound <= 0)
        return false;
    int tlsBound = 0;
    if (tls) {
        tlsBound = Bind(*tls, m_options.tlsPort);
        if (tlsBound <= 0)
            return false;
    }
    // The ports are stored before the threads start, so even the first request can put the right
    // port into its links.
    m_port = bound;
    m_tlsPort = tlsBound;
    m_server = std::move(server);
    // listen_after_bind blocks until the server is stopped, hence the thread. It holds a plain
    // pointer, which stays valid because Stop joins the thread before it resets m_server.
    m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
    if (tls) {
        m_tlsServer = std::move(tls);
        m_tlsThread = std::thread([server = m_tlsServer.get()] { server->listen_after_bind(); });
    }
    // stop() is ignored until the accept loop runs, so Stop right after Start must not miss it.
    while (!m_server->is_running() || (m_tlsServer && !m_tlsServer->is_running()))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void CFinanceSite::Stop()
{
    // Makes a repeated call harmless, such as the destructor's after an explicit Stop.
    if (!m_server)
        return;
    // Both servers are told to stop before either thread is joined, since a join waits for the
    // accept loop to end. Resetting a server earlier would pull it away from under its own thread.
    m_server->StopAll();
    if (m_tlsServer)
        m_tlsServer->stop();
    if (m_thread.joinable())
        m_thread.join();
    if (m_tlsThread.joinable())
        m_tlsThread.join();
    m_server.reset();
    m_tlsServer.reset();
    m_port = 0;
    m_tlsPort = 0;
}

bool CFinanceSite::Running() const
{
    return m_server != nullptr;
}

int CFinanceSite::Port() const
{
    return m_port.load();
}

int CFinanceSite::TlsPort() const
{
    return m_tlsPort.load();
}

std::string CFinanceSite::Host() const
{
    return "127.0.0.1:" + std::to_string(Port());
}

const std::vector<CSiteSector>& CFinanceSite::Sectors() const
{
    // The reference stays valid for as long as the site exists, because the directory is not
    // changed after construction.
    return m_directory->Sectors();
}

const std::vector<CSiteIndustry>& CFinanceSite::Industries() const
{
    return m_directory->Industries();
}

const std::vector<CSiteCompany>& CFinanceSite::Companies() const
{
    return m_directory->Companies();
}

const CSiteCompany* CFinanceSite::FindCompany(const std::string& symbol) const
{
    return m_directory->FindCompany(symbol);
}

std::vector<CSiteHeadline> CFinanceSite::Headlines(const std::string& symbol) const
{
    const auto* company = m_directory->FindCompany(symbol);
    // Uses the same View call as the quote page, so a test can compare the two. An unknown symbol
    // gives an empty list.
    return company ? m_feed->View(*company, ElapsedMs()).listed : std::vector<CSiteHeadline>{};
}

std::optional<CSiteHeadline> CFinanceSite::DatedHeadline(const std::string& symbol) const
{
    const auto* company = m_directory->FindCompany(symbol);
    if (!company)
        return std::nullopt;
    return m_feed->View(*company, ElapsedMs()).dated;
}

int CFinanceSite::PublishedCount(const std::string& symbol) const
{
    const auto* company = m_directory->FindCompany(symbol);
    return company ? m_feed->PublishedCount(*company, ElapsedMs()) : 0;
}

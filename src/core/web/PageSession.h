#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>

class CLogFile;
class IClock;
class IWaker;

// What a session needs from the program: where failures go, whom to wake, how long to wait, how to reach out.
struct CPageSessionServices
{
    CLogFile& log;
    IWaker& waker;
    const IClock& clock;
    long connectTimeoutSeconds = 10;
    long lowSpeedTimeoutSeconds = 20;
    long transferTimeoutSeconds = 60;
    // An extra CA file trusted beside the system's certificates (the folder caPath); empty: the system's only.
    std::string caFile{};
    std::string caPath = "/etc/ssl/certs";
    // A proxy for every request, in place of http_proxy, https_proxy and no_proxy; empty: those variables.
    std::string proxy{};
};

// Far above the largest page buffer (1,000,000); stops a runaway server from filling memory.
constexpr std::size_t kDefaultMaxBodyBytes = 16 * 1024 * 1024;

// One request. The address is used whole (scheme, host, port, path and query).
struct CFetchRequest
{
    std::string url;
    bool followRedirects = false;  // at most 5, to http and https only
    bool acceptCompressed = false; // asks for gzip or deflate; the body is given decoded
    std::string ifNoneMatch;       // sent as If-None-Match when not empty
    std::string ifModifiedSince;   // sent as If-Modified-Since when not empty
    std::string userAgent;         // empty: the session's agent text
    std::string accept = "text/*";
    std::size_t maxBodyBytes = kDefaultMaxBodyBytes; // the transfer stops when the body would pass it
};

enum class EFetchOutcome
{
    Ok,            // a body to read (a 2xx, or a redirection that was not followed)
    NotModified,   // 304: nothing new
    NotFound,      // 404: nothing there, not logged
    HttpError,     // any other status of 400 or more; httpStatus tells which
    ResolveFailed, // the host name (not a proxy's) cannot be resolved
    ConnectFailed,
    TimedOut,
    TooLarge, // the body passed maxBodyBytes; the transfer was stopped there
    Failed,   // anything else: TLS, too many redirections, a malformed address, ...
};

struct CFetchResult
{
    EFetchOutcome outcome = EFetchOutcome::Failed;
    int httpStatus = 0; // of the last response, 0 when none arrived
    // Header values of the last response, as sent.
    std::string etag;
    std::string lastModified;
    std::string retryAfter; // seconds or an HTTP date
    std::string effectiveUrl;
    std::string error; // for a failure: what went wrong, for people
};

// True for the outcomes that carry a page or say that nothing changed.
bool FetchSucceeded(EFetchOutcome outcome);
// "Ok", "NotModified", ...
const char* OutcomeName(EFetchOutcome outcome);

// "Timeout 3/14/2006 9:5  http://..." plus a line feed, in local time.
std::string FormatTimeoutEntry(std::time_t when, const std::string& url);

// Reads pages over HTTP and HTTPS, keeping connections (to any number of hosts) from request to request.
// A transfer runs on the session's own worker thread so that no step waits for the network:
// BeginFetch starts it, FetchFinished tells whether it has ended, EndFetch gives the result on the
// calling (user-interface) thread. Every failed request (any outcome but Ok, NotModified and NotFound) is
// one "Timeout" entry in the log; what else a failure means (a message, a stopped job, a back-off) is the
// caller's to decide from LastResult().
class CPageSession final
{
public:
    CPageSession(std::string agent, const CPageSessionServices& services);
    ~CPageSession();
    CPageSession(const CPageSession&) = delete;
    CPageSession& operator=(const CPageSession&) = delete;

    void BeginFetch(const CFetchRequest& request);
    // While a fetch is pending, the next one waits behind it and leaves as soon as that transfer ends, without a
    // turn of the calling thread in between; EndFetch then ends them in order. After a failed transfer (one the
    // log records) the one behind it does not leave: ending the failed fetch drops it, and FetchPending() says
    // so. With nothing pending it is BeginFetch; with one waiting already it does nothing.
    void QueueFetch(const CFetchRequest& request);
    // The queued fetch is dropped unless it has left already; true when it was dropped.
    bool DropQueued();
    bool FetchPending() const; // begun and not yet ended with EndFetch
    // No transfer is on its way or about to leave: each begun has finished, or waits held behind a failure.
    bool TransfersEnded() const;
    bool FetchFinished() const;
    // Waits if the transfer has not finished; true when FetchSucceeded(LastResult().outcome).
    bool EndFetch();
    // The result of the last ended fetch.
    const CFetchResult& LastResult() const;
    // The last fetched body as received (decoded when compressed); empty after a failure.
    const std::string& Body() const;

    // The older form, for the quote page and the directory pages: every page lies on the host given to
    // Connect (only its scheme, host and port matter); the host part of a fetched address is not used.
    // GET with "Accept: text/*", no redirection followed. EndFetch then is true for Ok and NotModified.
    bool Connect(const std::string& url);
    void BeginFetch(const std::string& url);
    // BeginFetch and EndFetch in one call, for callers that may wait.
    bool Fetch(const std::string& url);

    // Appends the last fetched body to the zero-terminated text in buffer, carriage returns and zero bytes
    // dropped, at most capacity - 1 characters of text in all; returns the number of characters appended.
    int Read(char* buffer, int capacity);

    // The raw response headers, of every response of a followed chain.
    const std::string& Headers() const;
    void Close();

private:
    class CWorker;
    std::unique_ptr<CWorker> m_worker;
};

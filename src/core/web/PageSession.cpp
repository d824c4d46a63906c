#include "core/web/PageSession.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include <curl/curl.h>

#include "core/log/LogFile.h"
#include "core/ports/IClock.h"
#include "core/ports/IWaker.h"
#include "core/util/AsciiText.h"

namespace {

// The least time a failed transfer of the older form takes to be reported.
constexpr std::chrono::milliseconds kFailureFloor{1000};
constexpr long kMaxRedirects = 5;
constexpr std::size_t kMaxHeaderBytes = 1024 * 1024;

// What the worker is asked to do.
struct CJob
{
    CFetchRequest request;
    std::string agent;
    bool failureFloor = false;
};

// What the worker hands back.
struct CTransfer
{
    CURLcode code = CURLE_OK;
    long status = 0;
    std::size_t maxBody = kDefaultMaxBodyBytes;
    bool tooLarge = false;
    std::string headers;
    std::string body;
    std::string reason; // of the last status line
    std::string etag;
    std::string lastModified;
    std::string retryAfter;
    std::string effectiveUrl;
    std::string error;
};

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    std::size_t n = std::strlen(prefix);
    if (text.size() < n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (Lower(text[i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A value that came from a server or a database goes into a request header on one line, or not at all.
std::string HeaderValue(const std::string& value)
{
    std::string out = Trim(value);
    if (out.find_first_of("\r\n") != std::string::npos) {
        return std::string();
    }
    return out;
}

// Where the authority ends: the object (path and query) starts there.
std::size_t ObjectStart(const std::string& url)
{
    std::size_t start = 0;
    std::size_t scheme = url.find("://");
    if (scheme != std::string::npos && url.find_first_of("/?#") > scheme) {
        start = scheme + 3;
    }
    std::size_t end = url.find_first_of("/?#", start);
    return end == std::string::npos ? url.size() : end;
}

// Bytes that cannot stand in a request line are sent escaped rather than refused or passed raw.
std::string EscapeObject(const std::string& object)
{
    return PercentEscaped(object, EPercentKeep::Printable);
}

std::string EscapeUrl(const std::string& url)
{
    std::size_t object = ObjectStart(url);
    return url.substr(0, object) + EscapeObject(url.substr(object));
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<CTransfer*>(user);
    std::size_t n = size * count;
    if (n > transfer->maxBody - transfer->body.size()) {
        // Returning less than given stops the transfer here, however much the server still means to send.
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, n);
    return n;
}

// Each response of a followed chain starts with its status line; the fields kept are the last response's.
void ReadHeaderLine(CTransfer& transfer, const std::string& line)
{
    if (line.compare(0, 5, "HTTP/") == 0) {
        transfer.etag.clear();
        transfer.lastModified.clear();
        transfer.retryAfter.clear();
        transfer.reason.clear();
        std::size_t code = line.find(' ');
        std::size_t reason = code == std::string::npos ? std::string::npos : line.find(' ', code + 1);
        if (reason != std::string::npos) {
            transfer.reason = Trim(line.substr(reason + 1));
        }
        return;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
        return;
    }
    std::string name = line.substr(0, colon);
    std::string value = Trim(line.substr(colon + 1));
    if (StartsWithNoCase(name, "etag") && name.size() == 4) {
        transfer.etag = value;
    } else if (StartsWithNoCase(name, "last-modified") && name.size() == 13) {
        transfer.lastModified = value;
    } else if (StartsWithNoCase(name, "retry-after") && name.size() == 11) {
        transfer.retryAfter = value;
    }
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<CTransfer*>(user);
    std::size_t n = size * count;
    if (transfer->headers.size() < kMaxHeaderBytes) {
        transfer->headers.append(data, n);
    }
    ReadHeaderLine(*transfer, std::string(data, n));
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

CFetchResult ResultOf(const CTransfer& transfer)
{
    CFetchResult result;
    result.httpStatus = static_cast<int>(transfer.status);
    result.etag = transfer.etag;
    result.lastModified = transfer.lastModified;
    result.retryAfter = transfer.retryAfter;
    result.effectiveUrl = transfer.effectiveUrl;
    if (transfer.tooLarge || transfer.code == CURLE_FILESIZE_EXCEEDED) {
        result.outcome = EFetchOutcome::TooLarge;
        result.error = "body larger than " + std::to_string(transfer.maxBody) + " bytes";
        return result;
    }
    switch (transfer.code) {
    case CURLE_OK:
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        result.outcome = EFetchOutcome::ResolveFailed;
        break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_PROXY:
        result.outcome = EFetchOutcome::ConnectFailed;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        result.outcome = EFetchOutcome::TimedOut;
        break;
    default:
        result.outcome = EFetchOutcome::Failed;
        break;
    }
    if (transfer.code != CURLE_OK) {
        result.error = transfer.error.empty() ? curl_easy_strerror(transfer.code) : transfer.error;
        return result;
    }
    if (transfer.status == 304) {
        result.outcome = EFetchOutcome::NotModified;
    } else if (transfer.status == 404) {
        result.outcome = EFetchOutcome::NotFound;
    } else if (transfer.status >= 400) {
        result.outcome = EFetchOutcome::HttpError;
        result.error = "HTTP " + std::to_string(transfer.status);
        if (!transfer.reason.empty()) {
            result.error += " " + transfer.reason;
        }
    } else {
        result.outcome = EFetchOutcome::Ok;
    }
    return result;
}

bool Logged(EFetchOutcome outcome)
{
    return !FetchSucceeded(outcome) && outcome != EFetchOutcome::NotFound;
}

} // namespace

bool FetchSucceeded(EFetchOutcome outcome)
{
    return outcome == EFetchOutcome::Ok || outcome == EFetchOutcome::NotModified;
}

const char* OutcomeName(EFetchOutcome outcome)
{
    switch (outcome) {
    case EFetchOutcome::Ok:
        return "Ok";
    case EFetchOutcome::NotModified:
        return "NotModified";
    case EFetchOutcome::NotFound:
        return "NotFound";
    case EFetchOutcome::HttpError:
        return "HttpError";
    case EFetchOutcome::ResolveFailed:
        return "ResolveFailed";
    case EFetchOutcome::ConnectFailed:
        return "ConnectFailed";
    case EFetchOutcome::TimedOut:
        return "TimedOut";
    case EFetchOutcome::TooLarge:
        return "TooLarge";
    case EFetchOutcome::Failed:
        break;
    }
    return "Failed";
}

std::string FormatTimeoutEntry(std::time_t when, const std::string& url)
{
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d/%d/%d %d:%d ", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                  local.tm_hour, local.tm_min);
    return "Timeout " + std::string(stamp) + " " + url + "\n";
}

// Everything of the session. Fields marked "caller" are touched only on the thread that uses the session;
// the easy handle lives only on the worker; the rest is shared under m_mutex.
class CPageSession::CWorker
{
public:
    CWorker(std::string agent, const CPageSessionServices& services) : m_agent(std::move(agent)), m_services(services)
    {
        InitCurlOnce();
    }
    ~CWorker() { Stop(); }

    bool Connect(const std::string& url)
    {
        std::size_t start = 0;
        std::string scheme = "http://";
        if (StartsWithNoCase(url, "https://")) {
            scheme = "https://";
            start = 8;
        } else if (StartsWithNoCase(url, "http://")) {
            start = 7;
        } else if (url.find("://") != std::string::npos) {
            m_origin.clear();
            return false;
        }
        std::size_t end = url.find_first_of("/?#", start);
        std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
        m_origin = authority.empty() ? std::string() : scheme + authority;
        return !m_origin.empty();
    }

    void BeginOnConnection(const std::string& url)
    {
        CJob job;
        job.request.url = url;
        job.agent = m_agent;
        job.failureFloor = true;
        if (m_origin.empty()) {
            // Nothing to send to: the fetch fails at once, as any failed transfer does.
            Begin(std::move(job), url, false);
            return;
        }
        std::string object = url.substr(ObjectStart(url));
        if (object.empty() || object[0] != '/') {
            object.insert(object.begin(), '/');
        }
        job.request.url = m_origin + EscapeObject(object);
        Begin(std::move(job), url, true);
    }

    void BeginRequest(const CFetchRequest& request)
    {
        CJob job;
        job.request = request;
        job.request.url = EscapeUrl(request.url);
        job.agent = request.userAgent.empty() ? m_agent : request.userAgent;
        Begin(std::move(job), request.url, true);
    }

    bool FetchPending() const { return m_pending; }

    // Asked at every idle pass while a transfer runs, so it takes no lock.
    bool FetchFinished() const { return m_pending && m_done.load(std::memory_order_acquire); }

    bool EndFetch()
    {
        if (!m_pending) {
            return false;
        }
        CTransfer transfer;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_transferEnded.wait(lock, [this] { return m_done.load(); });
            transfer = std::move(m_result);
        }
        m_pending = false;
        m_headers = std::move(transfer.headers);
        m_readPos = 0;
        m_last = ResultOf(transfer);
        if (m_last.outcome == EFetchOutcome::Ok) {
            m_body = std::move(transfer.body);
        } else {
            // A body cut short, or an error page, is not a page.
            m_body.clear();
        }
        if (Logged(m_last.outcome)) {
            m_services.log.Write(FormatTimeoutEntry(m_services.clock.Now(), m_url));
            m_services.log.Flush();
        }
        return FetchSucceeded(m_last.outcome);
    }

    const CFetchResult& LastResult() const { return m_last; }
    const std::string& Body() const { return m_body; }

    int Read(char* buffer, int capacity)
    {
        if (!buffer || capacity <= 0) {
            return 0;
        }
        std::size_t used = strnlen(buffer, static_cast<std::size_t>(capacity));
        if (used >= static_cast<std::size_t>(capacity)) {
            return 0; // no terminator inside the buffer: nothing can be appended safely
        }
        std::size_t room = static_cast<std::size_t>(capacity) - 1 - used;
        std::size_t appended = 0;
        for (; appended < room && m_readPos < m_body.size(); ++m_readPos) {
            char c = m_body[m_readPos];
            if (c != '\r' && c != '\0') {
                buffer[used + appended++] = c;
            }
        }
        buffer[used + appended] = '\0';
        return static_cast<int>(appended);
    }

    const std::string& Headers() const { return m_headers; }

    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_abort = true;
        }
        m_wakeWorker.notify_one();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        m_stop = false;
        m_abort = false;
        m_hasRequest = false;
        m_done = false;
        m_pending = false;
        m_origin.clear();
    }

private:
    // send false: the fetch fails at once without a transfer. The log names the address as the caller gave it.
    void Begin(CJob job, const std::string& logUrl, bool send)
    {
        if (m_pending) {
            AbandonTransfer();
        }
        m_url = logUrl;
        m_pending = true;
        if (!send) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_result = CTransfer();
            m_result.code = CURLE_URL_MALFORMAT;
            m_done = true;
            return;
        }
        StartThread();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_job = std::move(job);
            m_hasRequest = true;
            m_done = false;
            m_abort = false;
        }
        m_wakeWorker.notify_one();
    }

    void StartThread()
    {
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { Run(); });
        }
    }

    // A new fetch replaces one whose result nobody asked for; the old transfer is cut off unreported.
    void AbandonTransfer()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_abort = true;
        m_hasRequest = false;
        m_wakeWorker.notify_one();
        if (m_thread.joinable()) {
            m_transferEnded.wait(lock, [this] { return m_done || !m_busy; });
        }
        m_done = false;
        m_pending = false;
    }

    void Run()
    {
        CURL* curl = curl_easy_init();
        if (curl) {
            Configure(curl);
        }
        for (;;) {
            CJob job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wakeWorker.wait(lock, [this] { return m_stop || m_hasRequest; });
                if (m_stop) {
                    break;
                }
                job = std::move(m_job);
                m_hasRequest = false;
                m_busy = true;
            }
            const auto started = std::chrono::steady_clock::now();
            CTransfer transfer;
            if (curl) {
                Perform(curl, job, transfer);
            } else {
                transfer.code = CURLE_FAILED_INIT;
            }
            if (job.failureFloor && Logged(ResultOf(transfer).outcome)) {
                // A failure is answered no sooner than a short time-out would be: a host that refuses at once
                // would otherwise be asked again thousands of times a second, each time a line in the log.
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wakeWorker.wait_until(lock, started + kFailureFloor, [this] { return m_stop || m_abort.load(); });
            }
            bool abandoned;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                abandoned = m_abort;
                m_busy = false;
                m_result = std::move(transfer);
                m_done = true;
            }
            m_transferEnded.notify_all();
            if (!abandoned) {
                m_services.waker.Wake();
            }
        }
        if (curl) {
            curl_easy_cleanup(curl);
        }
    }

    void Perform(CURL* curl, const CJob& job, CTransfer& transfer)
    {
        const CFetchRequest& request = job.request;
        curl_slist* headers = curl_slist_append(nullptr, ("Accept: " + HeaderValue(request.accept)).c_str());
        if (!HeaderValue(request.ifNoneMatch).empty()) {
            headers = curl_slist_append(headers, ("If-None-Match: " + HeaderValue(request.ifNoneMatch)).c_str());
        }
        if (!HeaderValue(request.ifModifiedSince).empty()) {
            headers =
                curl_slist_append(headers, ("If-Modified-Since: " + HeaderValue(request.ifModifiedSince)).c_str());
        }
        char error[CURL_ERROR_SIZE] = {};
        transfer.maxBody = request.maxBodyBytes;
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_USERAGENT, job.agent.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING,
                         request.acceptCompressed ? "gzip, deflate" : static_cast<const char*>(nullptr));
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
        transfer.code = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        transfer.status = status;
        char* effective = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
            transfer.effectiveUrl = effective;
        }
        transfer.error = error;
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        curl_slist_free_all(headers);
    }

    void Configure(CURL* curl)
    {
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // "//news_version.htm" must reach the server with both slashes.
        curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        if (!m_services.caFile.empty()) {
            // Naming a file replaces the default bundle; the folder keeps the system's certificates trusted.
            curl_easy_setopt(curl, CURLOPT_CAINFO, m_services.caFile.c_str());
            curl_easy_setopt(curl, CURLOPT_CAPATH,
                             m_services.caPath.empty() ? static_cast<const char*>(nullptr) : m_services.caPath.c_str());
        }
        if (!m_services.proxy.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXY, m_services.proxy.c_str());
            // An empty list: no_proxy from the environment no longer applies either.
            curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
        }
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::max(0L, m_services.connectTimeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(0L, m_services.lowSpeedTimeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, std::max(0L, m_services.transferTimeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_abort);
    }

    const std::string m_agent;
    const CPageSessionServices m_services;

    // caller
    std::string m_origin; // "http://host:port" from Connect, empty when not connected
    std::string m_url;    // the address as passed to BeginFetch, for the log
    bool m_pending = false;
    std::string m_headers;
    std::string m_body;
    std::size_t m_readPos = 0;
    CFetchResult m_last;

    // shared
    mutable std::mutex m_mutex;
    std::condition_variable m_wakeWorker;
    std::condition_variable m_transferEnded;
    CJob m_job;
    bool m_hasRequest = false;
    bool m_busy = false;
    std::atomic<bool> m_done{false};
    bool m_stop = false;
    std::atomic<bool> m_abort{false};
    CTransfer m_result;

    std::thread m_thread;
};

CPageSession::CPageSession(std::string agent, const CPageSessionServices& services)
    : m_worker(std::make_unique<CWorker>(std::move(agent), services))
{
}

CPageSession::~CPageSession() = default;

bool CPageSession::Connect(const std::string& url)
{
    return m_worker->Connect(url);
}

void CPageSession::BeginFetch(const CFetchRequest& request)
{
    m_worker->BeginRequest(request);
}

void CPageSession::BeginFetch(const std::string& url)
{
    m_worker->BeginOnConnection(url);
}

bool CPageSession::FetchPending() const
{
    return m_worker->FetchPending();
}

bool CPageSession::FetchFinished() const
{
    return m_worker->FetchFinished();
}

bool CPageSession::EndFetch()
{
    return m_worker->EndFetch();
}

const CFetchResult& CPageSession::LastResult() const
{
    return m_worker->LastResult();
}

const std::string& CPageSession::Body() const
{
    return m_worker->Body();
}

bool CPageSession::Fetch(const std::string& url)
{
    BeginFetch(url);
    return EndFetch();
}

int CPageSession::Read(char* buffer, int capacity)
{
    return m_worker->Read(buffer, capacity);
}

const std::string& CPageSession::Headers() const
{
    return m_worker->Headers();
}

void CPageSession::Close()
{
    m_worker->Stop();
}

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

#include "core/app/Job.h"
#include "core/log/LogFile.h"
#include "core/ports/IClock.h"
#include "core/ports/IPrompter.h"
#include "core/ports/IWaker.h"
#include "core/util/AsciiText.h"

namespace {

// Far above the largest page buffer (1,000,000); stops a runaway server from filling memory.
constexpr std::size_t kMaxKeptBody = 16 * 1024 * 1024;
// The least time a failed transfer takes to be reported.
constexpr std::chrono::milliseconds kFailureFloor{1000};

struct CTransfer
{
    CURLcode code = CURLE_OK;
    std::string headers;
    std::string body; // carriage returns and zero bytes already dropped
};

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    std::size_t n = std::strlen(prefix);
    if (text.size() < n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Skips "scheme://" and the host part; what is left is the object (path and query).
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

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<CTransfer*>(user);
    std::size_t n = size * count;
    for (std::size_t i = 0; i < n && transfer->body.size() < kMaxKeptBody; ++i) {
        if (data[i] != '\r' && data[i] != '\0') {
            transfer->body += data[i];
        }
    }
    return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<CTransfer*>(user);
    std::size_t n = size * count;
    if (transfer->headers.size() < kMaxKeptBody) {
        transfer->headers.append(data, n);
    }
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

} // namespace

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

    void BeginFetch(const std::string& url)
    {
        if (m_pending) {
            AbandonTransfer();
        }
        m_url = url;
        m_pending = true;
        if (m_origin.empty()) {
            // Nothing to send to: the fetch fails at once, as any failed transfer does.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_result = CTransfer();
            m_result.code = CURLE_URL_MALFORMAT;
            m_done = true;
            return;
        }
        std::string object = EscapeObject(url.substr(ObjectStart(url)));
        if (object.empty() || object[0] != '/') {
            object.insert(object.begin(), '/');
        }
        StartThread();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_request = m_origin + object;
            m_hasRequest = true;
            m_done = false;
            m_abort = false;
        }
        m_wakeWorker.notify_one();
    }

    bool FetchPending() const { return m_pending; }

    // Asked at every idle pass while a transfer runs, so it takes no lock.
    bool FetchFinished() const { return m_pending && m_done.load(std::memory_order_acquire); }

    bool EndFetch()
    {
        if (!m_pending) {
            return false;
        }
        CTransfer result;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_transferEnded.wait(lock, [this] { return m_done.load(); });
            result = std::move(m_result);
        }
        m_pending = false;
        m_headers = std::move(result.headers);
        m_readPos = 0;
        if (result.code != CURLE_OK) {
            // A body cut short is not a page.
            m_body.clear();
            m_services.log.Write(FormatTimeoutEntry(m_services.clock.Now(), m_url));
            m_services.log.Flush();
            if (result.code == CURLE_COULDNT_RESOLVE_HOST) {
                m_services.prompter.Message("Cannot connect to the internet.\nTry again later", EPromptIcon::Stop);
                m_services.jobs.SetJobCode(0);
            }
            return false;
        }
        m_body = std::move(result.body);
        return m_headers.find("404 Not Found") == std::string::npos;
    }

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
        std::size_t n = std::min(room, m_body.size() - m_readPos);
        std::memcpy(buffer + used, m_body.data() + m_readPos, n);
        buffer[used + n] = '\0';
        m_readPos += n;
        return static_cast<int>(n);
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
        curl_slist* accept = curl_slist_append(nullptr, "Accept: text/*");
        if (curl) {
            Configure(curl, accept);
        }
        for (;;) {
            std::string url;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wakeWorker.wait(lock, [this] { return m_stop || m_hasRequest; });
                if (m_stop) {
                    break;
                }
                url = std::move(m_request);
                m_hasRequest = false;
                m_busy = true;
            }
            const auto started = std::chrono::steady_clock::now();
            CTransfer transfer;
            if (curl) {
                curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
                curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
                curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
                transfer.code = curl_easy_perform(curl);
            } else {
                transfer.code = CURLE_FAILED_INIT;
            }
            if (transfer.code != CURLE_OK) {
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
        curl_slist_free_all(accept);
    }

    void Configure(CURL* curl, curl_slist* accept)
    {
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, m_agent.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, accept);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
#if LIBCURL_VERSION_NUM >= 0x075500
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
        // "//news_version.htm" must reach the server with both slashes.
        curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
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

    // shared
    mutable std::mutex m_mutex;
    std::condition_variable m_wakeWorker;
    std::condition_variable m_transferEnded;
    std::string m_request;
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

void CPageSession::BeginFetch(const std::string& url)
{
    m_worker->BeginFetch(url);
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

#include "core/web/PageSession.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <thread>

#include "core/log/LogFile.h"
#include "core/ports/IClock.h"
#include "core/ports/IWaker.h"
#include "core/util/AsciiText.h"
#include "core/web/Transfer.h"

namespace {

// The least time a failed transfer of the older form takes to be reported.
constexpr std::chrono::milliseconds kFailureFloor{1000};
// How long a worker looks for its next request before it sleeps: while a job reads pages one after another the next
// follows an answer sooner, and waking a sleeping thread costs about as much as a transfer from a server close by.
constexpr std::chrono::microseconds kNextRequestLook{200};

// What the worker is asked to do.
struct CJob
{
    CFetchRequest request;
    std::string agent;
    bool failureFloor = false;
};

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

CFetchResult ResultOf(const CTransfer& transfer)
{
    CFetchResult result;
    result.httpStatus = static_cast<int>(transfer.status);
    result.etag = transfer.etag;
    result.lastModified = transfer.lastModified;
    result.retryAfter = transfer.retryAfter;
    result.effectiveUrl = transfer.effectiveUrl;
    if (transfer.failure != EFetchOutcome::Ok) {
        result.outcome = transfer.failure;
        result.error = transfer.error;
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

CTransfer FailedTransfer(const std::string& error)
{
    CTransfer transfer;
    transfer.failure = EFetchOutcome::Failed;
    transfer.error = error;
    return transfer;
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
    }
    ~CWorker() { Stop(); }

    bool Connect(const std::string& url)
    {
        std::size_t start = 0;
        std::string scheme = "http://";
        if (AsciiStartsWithNoCase(url, "https://")) {
            scheme = "https://";
            start = 8;
        } else if (AsciiStartsWithNoCase(url, "http://")) {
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

    void BeginRequest(const CFetchRequest& request) { Begin(JobFor(request), request.url, true); }

    void QueueRequest(const CFetchRequest& request)
    {
        if (m_begun == 0) {
            BeginRequest(request);
            return;
        }
        if (m_begun > 1) {
            return;
        }
        CJob job = JobFor(request);
        m_queuedUrl = request.url;
        m_begun = 2;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_results.empty() || Logged(ResultOf(m_results.front()).outcome)) {
                // Started by the worker when the transfer on its way ends well; held after a failure.
                m_queued = std::move(job);
                return;
            }
            m_job = std::move(job);
            m_hasRequest = true;
        }
        m_wakeWorker.notify_one();
    }

    bool DropQueued()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_queued) {
                return false;
            }
            m_queued.reset();
        }
        m_queuedUrl.clear();
        --m_begun;
        return true;
    }

    bool FetchPending() const { return m_begun > 0; }

    bool TransfersEnded() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int finished = static_cast<int>(m_results.size());
        return finished == m_begun || (m_queued && finished > 0);
    }

    // Asked at every idle pass while a transfer runs, so it takes no lock.
    bool FetchFinished() const { return m_begun > 0 && m_finished.load(std::memory_order_acquire) > 0; }

    bool EndFetch()
    {
        if (m_begun == 0) {
            return false;
        }
        CTransfer transfer;
        std::string loadProblem;
        bool queuedDropped = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_transferEnded.wait(lock, [this] { return !m_results.empty(); });
            transfer = std::move(m_results.front());
            m_results.pop_front();
            m_finished.store(static_cast<int>(m_results.size()), std::memory_order_release);
            loadProblem = std::move(m_loadProblem);
            m_loadProblem.clear();
            if (m_queued) {
                // It waited behind a failure: the caller decides anew whether and when it leaves.
                m_queued.reset();
                queuedDropped = true;
            }
        }
        if (!loadProblem.empty()) {
            // Said once in the log (the log is the caller's thread's), then every request fails with it.
            m_services.log.Write(loadProblem + "\n");
        }
        const std::string url = std::move(m_url);
        m_url = std::move(m_queuedUrl);
        m_queuedUrl.clear();
        m_begun = queuedDropped ? 0 : m_begun - 1;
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
            m_services.log.Write(FormatTimeoutEntry(m_services.clock.Now(), url));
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
        // Runs between the dropped characters are copied whole: a page is read at every visit.
        while (appended < room && m_readPos < m_body.size()) {
            const char* from = m_body.data() + m_readPos;
            const std::size_t left = std::min(room - appended, m_body.size() - m_readPos);
            std::size_t run = left;
            for (const char dropped : {'\r', '\0'}) {
                if (const void* at = std::memchr(from, dropped, run)) {
                    run = static_cast<std::size_t>(static_cast<const char*>(at) - from);
                }
            }
            std::memcpy(buffer + used + appended, from, run);
            appended += run;
            m_readPos += run;
            if (run < left) {
                ++m_readPos;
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
        m_queued.reset();
        m_results.clear();
        m_finished = 0;
        m_begun = 0;
        m_origin.clear();
    }

private:
    CJob JobFor(const CFetchRequest& request) const
    {
        CJob job;
        job.request = request;
        job.request.url = EscapeUrl(request.url);
        job.agent = request.userAgent.empty() ? m_agent : request.userAgent;
        return job;
    }

    // send false: the fetch fails at once without a transfer. The log names the address as the caller gave it.
    void Begin(CJob job, const std::string& logUrl, bool send)
    {
        if (m_begun > 0) {
            AbandonTransfers();
        }
        m_url = logUrl;
        m_begun = 1;
        if (!send) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_results.push_back(FailedTransfer("URL using bad/illegal format or missing URL"));
            m_finished = 1;
            return;
        }
        StartThread();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_job = std::move(job);
            m_hasRequest = true;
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

    // A new fetch replaces those whose results nobody asked for; a transfer on its way is cut off unreported.
    void AbandonTransfers()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_abort = true;
        m_hasRequest = false;
        m_queued.reset();
        m_wakeWorker.notify_one();
        if (m_thread.joinable()) {
            m_transferEnded.wait(lock, [this] { return !m_busy; });
        }
        m_results.clear();
        m_finished = 0;
        m_begun = 0;
        m_queuedUrl.clear();
    }

    void Run()
    {
        // Batch threads do not preempt the thread that wakes them: that is the window's, with a page to scan while
        // this transfer waits on the network (woken as a normal thread it took the processor at every request).
        sched_param batch{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
        // The library comes with the first request, on this thread, so that loading it holds up no window.
        std::string problem;
        const std::unique_ptr<ITransfer> transfer = MakeTransfer(m_services, m_abort, &problem);
        if (!transfer) {
            problem = "the transfer library could not be loaded: " + problem;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_loadProblem = problem;
        }
        std::optional<CJob> next; // the queued request, left as the transfer before it ended well
        bool untold = false;      // that transfer's end is told once the next one's request is on its way
        const auto tell = [this, &untold] {
            if (untold) {
                untold = false;
                TellEnded(true);
            }
        };
        for (;;) {
            CJob job;
            if (next) {
                job = std::move(*next);
                next.reset();
            } else if (!TakeRequest(job)) {
                break;
            }
            const auto started = std::chrono::steady_clock::now();
            CTransfer result;
            if (!transfer) {
                tell();
                result = FailedTransfer(problem);
            } else if (m_abort) {
                tell(); // cut off before it left: its result is not reported
            } else {
                transfer->Perform(job.request, job.agent, result, tell);
            }
            if (job.failureFloor && Logged(ResultOf(result).outcome)) {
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
                if (!abandoned) {
                    if (m_queued && !Logged(ResultOf(result).outcome)) {
                        next = std::move(m_queued);
                        m_queued.reset();
                        m_busy = true;
                    }
                    m_results.push_back(std::move(result));
                    m_finished.store(static_cast<int>(m_results.size()), std::memory_order_release);
                }
            }
            if (next) {
                untold = true;
            } else {
                TellEnded(!abandoned);
            }
        }
    }

    // Waits for the next request, looking for it a while before sleeping; false when the worker is to stop.
    bool TakeRequest(CJob& job)
    {
        const auto lookUntil = std::chrono::steady_clock::now() + kNextRequestLook;
        while (!m_hasRequest.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < lookUntil) {
            std::this_thread::yield();
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wakeWorker.wait(lock, [this] { return m_stop || m_hasRequest; });
        if (m_stop) {
            return false;
        }
        job = std::move(m_job);
        m_hasRequest = false;
        m_busy = true;
        return true;
    }

    void TellEnded(bool reported)
    {
        m_transferEnded.notify_all();
        if (reported) {
            m_services.waker.Wake();
        }
    }

    const std::string m_agent;
    const CPageSessionServices m_services;

    // caller
    std::string m_origin;    // "http://host:port" from Connect, empty when not connected
    std::string m_url;       // the address of the fetch to end next, as passed in, for the log
    std::string m_queuedUrl; // the same of the one queued behind it
    int m_begun = 0;         // fetches begun and not yet ended: the one to end next and one queued behind it
    std::string m_headers;
    std::string m_body;
    std::size_t m_readPos = 0;
    CFetchResult m_last;

    // shared
    mutable std::mutex m_mutex;
    std::condition_variable m_wakeWorker;
    std::condition_variable m_transferEnded;
    CJob m_job;
    std::atomic<bool> m_hasRequest{false}; // written under the lock; also read without it while looking for one
    std::optional<CJob> m_queued;          // leaves when the transfer on its way ends
    bool m_busy = false;
    bool m_stop = false;
    std::atomic<bool> m_abort{false};
    std::deque<CTransfer> m_results; // ended transfers, oldest first
    std::atomic<int> m_finished{0};  // their number, read without the lock
    std::string m_loadProblem;       // until the caller has logged it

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

void CPageSession::QueueFetch(const CFetchRequest& request)
{
    m_worker->QueueRequest(request);
}

void CPageSession::BeginFetch(const std::string& url)
{
    m_worker->BeginOnConnection(url);
}

bool CPageSession::FetchPending() const
{
    return m_worker->FetchPending();
}

bool CPageSession::DropQueued()
{
    return m_worker->DropQueued();
}

bool CPageSession::TransfersEnded() const
{
    return m_worker->TransfersEnded();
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

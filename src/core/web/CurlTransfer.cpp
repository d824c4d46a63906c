// The page session's transfers on libcurl: libtallyvane_transfer, loaded at the first request (core/web/Transfer.h).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <thread>

#include <curl/curl.h>

#include "core/util/AsciiText.h"
#include "core/web/Transfer.h"

namespace {

constexpr long kMaxRedirects = 5;
// How long a transfer looks for its answer before it sleeps: a server close by answers within that, and waking the
// sleeping thread cost about a tenth of a transfer from the bundled site. Each look yields to a thread with work.
constexpr std::chrono::microseconds kResponseLook{200};
// The look pays only with processors to spare: on two, the window's thread and a server on the same machine waited
// for it (the job read a fifth fewer pages from the bundled site), so there a transfer sleeps at once.
constexpr int kLookProcessors = 4;
// Limits only what is stored: the size is tested before a line is appended, so the text can pass
// it by one line, and later lines are still parsed.
constexpr std::size_t kMaxHeaderBytes = 1024 * 1024;

// One transfer while it runs.
struct CReceiving
{
    CTransfer& transfer;
    // Set by OnBody, because libcurl reports a refused write only as a general write error that
    // does not tell the cause.
    bool tooLarge = false;
};

std::chrono::microseconds ResponseLook()
{
    cpu_set_t processors;
    CPU_ZERO(&processors);
    const bool spare =
        sched_getaffinity(0, sizeof processors, &processors) == 0 && CPU_COUNT(&processors) >= kLookProcessors;
    return spare ? kResponseLook : std::chrono::microseconds::zero();
}

// Must run before the first easy handle is made; call_once makes sessions starting on several
// threads wait for the one initialisation.
void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Not AsciiTrimmed: this library links none of the core, only what its headers define inline.
std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return std::string();
    }
    // The last position is inclusive, hence the + 1: " ab\r\n" has first 1 and last 2, so two
    // characters are kept.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A value that came from a server or a database goes into a request header on one line, or not at all.
std::string HeaderValue(const std::string& value)
{
    // Trimming first means a trailing line end is merely dropped, while one inside, as in "a\r\nX:
    // b", empties the whole value.
    std::string out = Trim(value);
    if (out.find_first_of("\r\n") != std::string::npos) {
        return std::string();
    }
    return out;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* receiving = static_cast<CReceiving*>(user);
    CTransfer& transfer = receiving->transfer;
    std::size_t n = size * count;
    // Subtracting avoids the overflow a sum could have, and cannot wrap because body never grows
    // past maxBody. With maxBody 100 and 90 bytes held, a chunk of 10 is taken and one of 11
    // refused. Bytes are counted after decompression.
    if (n > transfer.maxBody - transfer.body.size()) {
        // Returning less than given stops the transfer here, however much the server still means to send.
        receiving->tooLarge = true;
        return 0;
    }
    transfer.body.append(data, n);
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
        // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the reason is "Not Found"; a
        // line with no second space leaves it empty.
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
    // The prefix test plus the length amounts to equality without regard to case, needed because
    // HTTP/2 sends names in lower case. A repeated field overwrites the earlier value.
    if (AsciiStartsWithNoCase(name, "etag") && name.size() == 4) {
        transfer.etag = value;
    } else if (AsciiStartsWithNoCase(name, "last-modified") && name.size() == 13) {
        transfer.lastModified = value;
    } else if (AsciiStartsWithNoCase(name, "retry-after") && name.size() == 11) {
        transfer.retryAfter = value;
    }
}

// libcurl passes one whole header line per call, not zero-terminated. The full length is returned
// even when the line was not stored, since any other count would end the transfer.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    CTransfer& transfer = static_cast<CReceiving*>(user)->transfer;
    std::size_t n = size * count;
    if (transfer.headers.size() < kMaxHeaderBytes) {
        transfer.headers.append(data, n);
    }
    ReadHeaderLine(transfer, std::string(data, n));
    return n;
}

// Polled by libcurl during the transfer; a non-zero return cuts it off, which is how the session's
// abort flag reaches a running Perform.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// Why no response came, from libcurl's code; Ok when one did.
void SetFailure(CTransfer& transfer, CURLcode code, bool tooLarge, const char* error)
{
    // Tested before the code, since a body stopped by OnBody arrives here as a write error. The
    // second condition covers a size the server announced beforehand.
    if (tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        transfer.failure = EFetchOutcome::TooLarge;
        transfer.error = "body larger than " + std::to_string(transfer.maxBody) + " bytes";
        return;
    }
    switch (code) {
    case CURLE_OK:
        // An HTTP error status such as 404 also lands here: a response did come, and ResultOf
        // sorts it by status.
        transfer.failure = EFetchOutcome::Ok;
        return;
    case CURLE_COULDNT_RESOLVE_HOST:
        transfer.failure = EFetchOutcome::ResolveFailed;
        break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_PROXY:
        transfer.failure = EFetchOutcome::ConnectFailed;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        transfer.failure = EFetchOutcome::TimedOut;
        break;
    default:
        transfer.failure = EFetchOutcome::Failed;
        break;
    }
    transfer.error = error && *error ? error : curl_easy_strerror(code);
}

class CCurlTransfer final : public ITransfer
{
public:
    CCurlTransfer(const CPageSessionServices& services, const std::atomic<bool>& abort)
        : m_services(services), m_abort(abort), m_look(ResponseLook())
    {
        InitCurlOnce();
        m_multi = curl_multi_init();
        m_curl = m_multi ? curl_easy_init() : nullptr;
        if (m_curl) {
            Configure();
        }
    }
    ~CCurlTransfer() override
    {
        if (m_curl) {
            curl_easy_cleanup(m_curl);
        }
        if (m_multi) {
            curl_multi_cleanup(m_multi);
        }
    }
    CCurlTransfer(const CCurlTransfer&) = delete;
    CCurlTransfer& operator=(const CCurlTransfer&) = delete;

    void Perform(const CFetchRequest& request, const std::string& agent, CTransfer& transfer,
                 const std::function<void()>& waiting) override
    {
        transfer.maxBody = request.maxBodyBytes;
        if (!m_curl) {
            waiting();
            SetFailure(transfer, CURLE_FAILED_INIT, false, nullptr);
            return;
        }
        curl_slist* headers = curl_slist_append(nullptr, ("Accept: " + HeaderValue(request.accept)).c_str());
        if (!HeaderValue(request.ifNoneMatch).empty()) {
            headers = curl_slist_append(headers, ("If-None-Match: " + HeaderValue(request.ifNoneMatch)).c_str());
        }
        if (!HeaderValue(request.ifModifiedSince).empty()) {
            headers =
                curl_slist_append(headers, ("If-Modified-Since: " + HeaderValue(request.ifModifiedSince)).c_str());
        }
        char error[CURL_ERROR_SIZE] = {};
        CReceiving receiving{transfer};
        CURL* curl = m_curl;
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING,
                         request.acceptCompressed ? "gzip, deflate" : static_cast<const char*>(nullptr));
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiving);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &receiving);
        const CURLcode code = Run(waiting);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        transfer.status = status;
        char* effective = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
            transfer.effectiveUrl = effective;
        }
        SetFailure(transfer, code, receiving.tooLarge, error);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        curl_slist_free_all(headers);
    }

private:
    // curl_easy_perform's loop on the session's own multi handle (which keeps the connection from one transfer to the
    // next), so that the caller can work while the request is on its way.
    CURLcode Run(const std::function<void()>& waiting)
    {
        if (curl_multi_add_handle(m_multi, m_curl) != CURLM_OK) {
            waiting();
            return CURLE_FAILED_INIT;
        }
        bool told = false;
        int running = 1;
        CURLMcode status = curl_multi_perform(m_multi, &running);
        const auto lookUntil = std::chrono::steady_clock::now() + m_look;
        while (status == CURLM_OK && running > 0) {
            if (!told) {
                told = true;
                waiting();
            }
            if (std::chrono::steady_clock::now() < lookUntil) {
                int ready = 0;
                status = curl_multi_poll(m_multi, nullptr, 0, 0, &ready);
                if (status == CURLM_OK && ready == 0) {
                    std::this_thread::yield();
                    continue;
                }
            } else {
                status = curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
            }
            if (status == CURLM_OK) {
                status = curl_multi_perform(m_multi, &running);
            }
        }
        if (!told) {
            waiting();
        }
        CURLcode code = status == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_curl) {
                code = message->data.result;
            }
        }
        curl_multi_remove_handle(m_multi, m_curl);
        return code;
    }

    void Configure()
    {
        CURL* curl = m_curl;
        // Transfers run on worker threads, where libcurl's signal-based time-outs would be unsafe.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // "//news_version.htm" must reach the server with both slashes.
        curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
        // Keeps a proxy's reply to CONNECT out of OnHeader, and so out of the stored headers.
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
        // Negative settings become 0, which means libcurl's own default for connecting, but no
        // limit for the two times below.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::max(0L, m_services.connectTimeoutSeconds));
        // Together with the next option: under 1 byte a second for that long ends the transfer as
        // TimedOut.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(0L, m_services.lowSpeedTimeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, std::max(0L, m_services.transferTimeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
        // Without this libcurl never calls OnProgress, and an abort would go unnoticed.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_abort);
    }

    const CPageSessionServices& m_services;
    const std::atomic<bool>& m_abort;
    const std::chrono::microseconds m_look;
    CURLM* m_multi = nullptr;
    CURL* m_curl = nullptr;
};

} // namespace

// C linkage keeps the name unmangled, so it can be looked up in the loaded library. The caller
// owns the object, which is returned even if libcurl gave no handle; Perform then reports the
// failure.
extern "C" ITransfer* TallyvaneMakeTransfer(const CPageSessionServices& services, const std::atomic<bool>& abort)
{
    return new CCurlTransfer(services, abort);
}

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

class CLogFile;

// Where several copies of the program share one store: they take turns at a host through it, so that together
// they keep the host's interval, and one copy's pause or back-off holds the others back too.
class IHostSlots
{
public:
    virtual ~IHostSlots() = default;
    // Takes the host's turn when it is free; the next one comes intervalMs from now. False while another copy's
    // turn holds the host, for waitMs more.
    virtual bool Take(const std::string& host, std::int64_t intervalMs, std::int64_t& waitMs) = 0;
    // No copy's request leaves for the host within forMs.
    virtual void Hold(const std::string& host, std::int64_t forMs) = 0;
};

// How long the gate keeps requests apart, in milliseconds. Loopback hosts (127.0.0.0/8, localhost, ::1) are the
// bundled site and the tests' servers.
struct CGateRules
{
    std::int64_t hostIntervalMs = 1000;     // between two requests to one host
    std::int64_t sameUrlIntervalMs = 60000; // before the same address is asked again
    std::int64_t loopbackHostIntervalMs = 0;
    std::int64_t loopbackSameUrlIntervalMs = 0;
};

// The one place that decides when a request may leave, for every job: per host a minimum interval, per address
// a minimum interval, a pause for as long as a 429 or 503 answer's Retry-After says, and an exponential back-off
// with jitter after failures (from 5 s, doubling, at most 15 minutes), ended by the next answer that is not a
// failure. It logs one line when a host's state changes (paused, backing off, back), never one per request.
// Callers ask EarliestFor before a request, call NoteSent when it leaves and NoteAnswer when it ends. With shared
// slots, the host interval and the pauses are kept together with the other copies.
// Not thread-safe: one owner (the UI thread) uses it.
class CPolitenessGate final
{
public:
    static constexpr std::int64_t kFirstBackOffMs = 5000;
    static constexpr std::int64_t kMaxBackOffMs = 15 * 60 * 1000;
    static constexpr std::int64_t kMaxPauseMs = 24 * 60 * 60 * 1000; // a Retry-After further out is cut to this

    enum class EHostState
    {
        Open,
        Paused,    // a Retry-After is being honoured
        BackingOff // after failures
    };

    // clockMs: monotonic milliseconds. jitter: uniform in [0, 1). wallClockUtc: seconds since 1970 (to read a
    // Retry-After date and to say the time of day in WaitText); empty means the system clock.
    CPolitenessGate(CLogFile& log, std::function<std::int64_t()> clockMs, std::function<double()> jitter,
                    CGateRules rules = {}, std::function<std::int64_t()> wallClockUtc = {});

    void SetRules(const CGateRules& rules) { m_rules = rules; }
    // null: this copy alone decides.
    void ShareSlots(IHostSlots* shared) { m_slots = shared; }
    // Now on the gate's clock, which EarliestFor answers on.
    std::int64_t NowMs() const { return m_clockMs(); }

    // When a request for url may leave, on the gate's clock; at or before now means at once. sameUrlMinimumMs
    // is the caller's own minimum between two requests for this address (a source's interval).
    std::int64_t EarliestFor(const std::string& url, std::int64_t sameUrlMinimumMs = 0) const;
    // True when no interval keeps requests for url apart (its host's nor the address's): such a request may leave
    // later than asked, behind another's transfer, without coming closer to any other.
    bool KeepsNothingApart(const std::string& url, std::int64_t sameUrlMinimumMs = 0) const;
    // False when another copy has the host's turn: the request must not leave, and EarliestFor says until when.
    bool NoteSent(const std::string& url);
    // httpStatus 0: the request failed without an answer (no connection, time-out, name not resolved).
    // retryAfter: the header's value as received, empty when there was none.
    void NoteAnswer(const std::string& url, int httpStatus, const std::string& retryAfter);

    // "Waiting for www.sec.gov until 14:05:10" (local time of day) while url must wait, else empty.
    std::string WaitText(const std::string& url, std::int64_t sameUrlMinimumMs = 0) const;

    EHostState StateOf(const std::string& url) const;

    // The host part of url in lower case, without user, port or IPv6 brackets; url may lack the scheme.
    static std::string HostOf(const std::string& url);
    static bool IsLoopbackHost(const std::string& host);

private:
    struct CHost
    {
        bool sent = false;
        std::int64_t lastSentMs = 0;
        std::int64_t blockedUntilMs = 0;
        EHostState state = EHostState::Open;
        int failures = 0;
        std::int64_t sharedUntilMs = 0; // another copy's turn
    };

    std::int64_t HostIntervalMs(const std::string& host) const;

    void Block(const std::string& host, CHost& state, EHostState to, std::int64_t untilMs, const std::string& why);
    std::string TimeOfDay(std::int64_t gateMs) const;
    std::int64_t WallNow() const;

    CLogFile& m_log;
    std::function<std::int64_t()> m_clockMs;
    std::function<double()> m_jitter;
    CGateRules m_rules;
    std::function<std::int64_t()> m_wallClockUtc;
    IHostSlots* m_slots = nullptr;
    std::unordered_map<std::string, CHost> m_hosts;
    std::unordered_map<std::string, std::int64_t> m_urlSentMs;
};

// A gate on the steady clock with random jitter and the default rules: the program's own.
std::unique_ptr<CPolitenessGate> MakeSystemGate(CLogFile& log, CGateRules rules = {});

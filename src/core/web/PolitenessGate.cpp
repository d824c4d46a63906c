/*
 * Works out the earliest moment a request may leave, from two tables: one entry per host name and
 * the last sending time per full address. EarliestFor, KeepsNothingApart, StateOf and WaitText
 * only read them. NoteSent records a departure, and NoteAnswer either reopens the host or passes a
 * blocking time to Block, which stores it, hands it to the shared slots and logs a change of
 * state. Times in the tables are on the gate's own clock; the wall clock serves only to read dates
 * and to name a time of day.
 */
#include "core/web/PolitenessGate.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <random>

#include "core/log/LogFile.h"
#include "core/util/AsciiText.h"
#include "core/util/DateText.h"

namespace {

// Other statuses, 404 and 403 included, count as the host being well: it did answer, so they end a
// pause or back-off.
bool IsFailure(int status)
{
    return status == 0 || status == 429 || (status >= 500 && status <= 599);
}

std::string FailureText(int status)
{
    return status == 0 ? "no answer" : "answered " + std::to_string(status);
}

// Rounds up, so 5000 ms gives "5 s" and 5001 ms gives "6 s".
std::string Seconds(std::int64_t ms)
{
    return std::to_string((ms + 999) / 1000) + " s";
}

} // namespace

// clockMs must hold a function, as it is called unchecked; jitter and wallClockUtc may be empty.
// The log is kept by reference and has to outlive the gate.
CPolitenessGate::CPolitenessGate(CLogFile& log, std::function<std::int64_t()> clockMs, std::function<double()> jitter,
                                 CGateRules rules, std::function<std::int64_t()> wallClockUtc)
    : m_log(log), m_clockMs(std::move(clockMs)), m_jitter(std::move(jitter)), m_rules(rules),
      m_wallClockUtc(std::move(wallClockUtc))
{
}

std::string CPolitenessGate::HostOf(const std::string& url)
{
    std::size_t begin = url.find("://");
    begin = begin == std::string::npos ? 0 : begin + 3;
    if (begin == 0 && url.compare(0, 2, "//") == 0) {
        begin = 2;
    }
    std::size_t end = url.find_first_of("/?#", begin);
    std::string authority = url.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        authority.erase(0, at + 1);
    }
    std::string host;
    // An IPv6 address contains colons itself, so it is taken up to its bracket; cutting at the
    // first colon would leave only a piece of it.
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        host = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    host = AsciiLowered(host);
    while (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    return host;
}

// Expects the form HostOf returns: lower case, no brackets, no port.
bool CPolitenessGate::IsLoopbackHost(const std::string& host)
{
    if (host == "localhost" || (host.size() > 10 && host.compare(host.size() - 10, 10, ".localhost") == 0) ||
        host == "::1" || host == "0:0:0:0:0:0:0:1") {
        return true;
    }
    std::string v4 = host;
    if (v4.compare(0, 7, "::ffff:") == 0) {
        v4.erase(0, 7);
    }
    // A dotted quad whose first number is 127.
    int parts = 0;
    // -1 means no digit seen yet in this part, which is how "127..0.1" and an empty host are
    // refused.
    int value = -1;
    int first = -1;
    for (std::size_t i = 0; i <= v4.size(); ++i) {
        if (i == v4.size() || v4[i] == '.') {
            if (value < 0 || value > 255) {
                return false;
            }
            if (parts == 0) {
                first = value;
            }
            ++parts;
            value = -1;
        } else if (std::isdigit(static_cast<unsigned char>(v4[i]))) {
            value = (value < 0 ? 0 : value * 10) + (v4[i] - '0');
            // Checked at each digit, so a long run of digits is refused before the int can
            // overflow.
            if (value > 255) {
                return false;
            }
        } else {
            return false;
        }
    }
    return parts == 4 && first == 127;
}

// The latest of all the limits wins. With now at 10000, a host last asked at 9500 (interval 1000)
// gives 10500, but the same address sent at 9000 (interval 60000) gives 69000, and that is
// returned.
std::int64_t CPolitenessGate::EarliestFor(const std::string& url, std::int64_t sameUrlMinimumMs) const
{
    const std::int64_t now = m_clockMs();
    const std::string host = HostOf(url);
    const bool loopback = IsLoopbackHost(host);
    std::int64_t earliest = now;
    const auto h = m_hosts.find(host);
    if (h != m_hosts.end()) {
        // An entry can exist without a departure, made by a refused turn or by NoteAnswer; its
        // lastSentMs then means nothing.
        if (h->second.sent) {
            earliest = std::max(earliest, h->second.lastSentMs + HostIntervalMs(host));
        }
        earliest = std::max({earliest, h->second.blockedUntilMs, h->second.sharedUntilMs});
    }
    const auto u = m_urlSentMs.find(url);
    if (u != m_urlSentMs.end()) {
        const std::int64_t interval =
            std::max(sameUrlMinimumMs, loopback ? m_rules.loopbackSameUrlIntervalMs : m_rules.sameUrlIntervalMs);
        earliest = std::max(earliest, u->second + interval);
    }
    return earliest;
}

// Looks at the intervals alone, not at a pause or back-off in force; EarliestFor still has to be
// asked for those.
bool CPolitenessGate::KeepsNothingApart(const std::string& url, std::int64_t sameUrlMinimumMs) const
{
    const std::string host = HostOf(url);
    const bool loopback = IsLoopbackHost(host);
    return HostIntervalMs(host) == 0 && sameUrlMinimumMs == 0 &&
           (loopback ? m_rules.loopbackSameUrlIntervalMs : m_rules.sameUrlIntervalMs) == 0;
}

std::int64_t CPolitenessGate::HostIntervalMs(const std::string& host) const
{
    return IsLoopbackHost(host) ? m_rules.loopbackHostIntervalMs : m_rules.hostIntervalMs;
}

bool CPolitenessGate::NoteSent(const std::string& url)
{
    const std::int64_t now = m_clockMs();
    const std::string name = HostOf(url);
    CHost& host = m_hosts[name];
    std::int64_t waitMs = 0;
    // The shared turn is taken before anything is recorded, so a refusal leaves the sending times
    // as they were.
    if (m_slots && !m_slots->Take(name, HostIntervalMs(name), waitMs)) {
        // At least 1 ms ahead, so that EarliestFor does not answer "at once" right after a
        // refusal.
        host.sharedUntilMs = now + std::max<std::int64_t>(1, waitMs);
        return false;
    }
    host.sent = true;
    host.lastSentMs = now;
    // Addresses asked long ago cannot hold anything back any more; forget them so the table stays small.
    if (m_urlSentMs.size() > 20000) {
        const std::int64_t keep = std::max({m_rules.sameUrlIntervalMs, m_rules.loopbackSameUrlIntervalMs,
                                            static_cast<std::int64_t>(24) * 3600 * 1000});
        for (auto it = m_urlSentMs.begin(); it != m_urlSentMs.end();) {
            it = now - it->second > keep ? m_urlSentMs.erase(it) : std::next(it);
        }
    }
    m_urlSentMs[url] = now;
    return true;
}

void CPolitenessGate::NoteAnswer(const std::string& url, int httpStatus, const std::string& retryAfter)
{
    const std::int64_t now = m_clockMs();
    const std::string name = HostOf(url);
    CHost& host = m_hosts[name];
    if (!IsFailure(httpStatus)) {
        const bool wasBlocked = host.state != EHostState::Open;
        host.failures = 0;
        host.blockedUntilMs = 0;
        host.state = EHostState::Open;
        if (wasBlocked) {
            m_log.Write("Host " + name + " is back: answered " + std::to_string(httpStatus) + "\n");
        }
        return;
    }
    if (httpStatus == 429 || httpStatus == 503) {
        const std::string value = AsciiTrimmed(retryAfter);
        // -1 stands for no usable Retry-After; 0 is a valid value and still marks the host Paused.
        std::int64_t delayMs = -1;
        // Ten digits at most keep stoll from throwing and the product with 1000 within 64 bits.
        if (!value.empty() && value.size() <= 10 && std::all_of(value.begin(), value.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            })) {
            delayMs = std::stoll(value) * 1000;
        } else {
            std::int64_t utc = 0;
            if (!value.empty() && ParseRfc822Date(value, utc)) {
                delayMs = std::max<std::int64_t>(0, (utc - WallNow()) * 1000);
            }
        }
        if (delayMs >= 0) {
            // A pause the host named itself starts the count afresh, so a later failure without
            // Retry-After backs off from the first step again.
            host.failures = 0;
            delayMs = std::min(delayMs, kMaxPauseMs);
            Block(name, host, EHostState::Paused, now + delayMs,
                  FailureText(httpStatus) + " with Retry-After " + value);
            return;
        }
    }
    ++host.failures;
    std::int64_t delayMs = kFirstBackOffMs;
    // Three failures in a row give 5000, 10000, then 20000 ms. The loop stops once the maximum is
    // reached, so a long row of failures cannot overflow.
    for (int i = 1; i < host.failures && delayMs < kMaxBackOffMs; ++i) {
        delayMs *= 2;
    }
    const double jitter = std::clamp(m_jitter ? m_jitter() : 0.0, 0.0, 1.0);
    // Jitter only lengthens the wait, by up to a quarter: 20000 ms with 0.5 becomes 22500. The cap
    // comes last, so it holds with jitter too.
    delayMs = std::min(kMaxBackOffMs, static_cast<std::int64_t>(static_cast<double>(delayMs) * (1.0 + 0.25 * jitter)));
    Block(name, host, EHostState::BackingOff, now + delayMs,
          FailureText(httpStatus) + ", " + std::to_string(host.failures) + " in a row");
}

void CPolitenessGate::Block(const std::string& name, CHost& host, EHostState to, std::int64_t untilMs,
                            const std::string& why)
{
    // A block is never shortened: a 5 s back-off during an hour's pause leaves the hour standing.
    host.blockedUntilMs = std::max(host.blockedUntilMs, untilMs);
    const std::int64_t now = m_clockMs();
    if (m_slots) {
        m_slots->Hold(name, host.blockedUntilMs - now);
    }
    if (host.state == to) {
        return;
    }
    host.state = to;
    m_log.Write("Host " + name + (to == EHostState::Paused ? " paused" : " backing off") + " for " +
                Seconds(host.blockedUntilMs - now) + ", until " + TimeOfDay(host.blockedUntilMs) + ": " + why + "\n");
}

// The state outlasts the blocking time: it stays Paused or BackingOff until NoteAnswer gets a
// status that is no failure.
CPolitenessGate::EHostState CPolitenessGate::StateOf(const std::string& url) const
{
    const auto h = m_hosts.find(HostOf(url));
    return h == m_hosts.end() ? EHostState::Open : h->second.state;
}

std::string CPolitenessGate::WaitText(const std::string& url, std::int64_t sameUrlMinimumMs) const
{
    const std::int64_t earliest = EarliestFor(url, sameUrlMinimumMs);
    if (earliest <= m_clockMs()) {
        return std::string();
    }
    return "Waiting for " + HostOf(url) + " until " + TimeOfDay(earliest);
}

std::int64_t CPolitenessGate::WallNow() const
{
    return m_wallClockUtc ? m_wallClockUtc() : static_cast<std::int64_t>(std::time(nullptr));
}

// The two clocks have different origins, so only the distance from now is carried over: 1500 ms
// ahead becomes the wall time plus 2 s.
std::string CPolitenessGate::TimeOfDay(std::int64_t gateMs) const
{
    // Rounded up, so the time said is never before the request may leave.
    const std::int64_t aheadMs = std::max<std::int64_t>(0, gateMs - m_clockMs());
    const std::time_t when = static_cast<std::time_t>(WallNow() + (aheadMs + 999) / 1000);
    std::tm local{};
    localtime_r(&when, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

std::unique_ptr<CPolitenessGate> MakeSystemGate(CLogFile& log, CGateRules rules)
{
    // std::function needs a copyable callable; sharing the engine lets copies of the lambda draw
    // from one sequence and keeps it alive with them.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return std::make_unique<CPolitenessGate>(
        log,
        [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        },
        [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); }, rules);
}

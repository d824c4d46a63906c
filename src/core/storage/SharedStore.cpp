/*
 * Lets several copies of the program on one database share out their requests. CRequestLeases
 * keeps one RequestLease row per address, with an owner and an end time; Take claims or extends
 * it, and KeepAlive, called regularly, renews this copy's rows and counts the other copies and
 * their holdings. From those counts Take gives up addresses beyond a fair share. CHostSlots spaces
 * requests to one host through a shared next-allowed time. When the claiming statement fails, both
 * Take methods answer true, so a copy goes on working by itself. End times are compared between
 * copies, so their clocks must roughly agree.
 */
#include "core/storage/SharedStore.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

#include "core/storage/DbConnection.h"

namespace {
// Marks a copy's presence row in RequestLease, so that a copy holding no address is still counted.
const std::string kCopyPrefix = "copy:";

// A lost claim is tried again after this long: soon enough to take an address another copy let go on time.
std::int64_t RetryMs(std::int64_t leaseMs)
{
    // A lease of 9000 ms gives 3000, one of 60000 is capped at 5000, and a tiny one still gives 1.
    return std::clamp<std::int64_t>(leaseMs / 3, 1, 5000);
}

// The statement's changed-row count: 1 when the upsert wrote, 0 when its condition kept the other copy's row.
bool Wrote(CDbConnection& connection, const std::string& text, const CDbParams& params, bool& wrote)
{
    if (!connection.Execute(text, params)) {
        return false;
    }
    const std::int64_t rows = connection.RowsAffected();
    wrote = rows != 0;
    // A negative count is reported as a failure, so callers take their failure branch whatever
    // wrote says.
    return rows >= 0;
}
} // namespace

std::string MakeCopyId()
{
    char host[256] = {};
    // The last byte is held back and stays zero, so a cut-off host name is still terminated.
    if (gethostname(host, sizeof host - 1) != 0) {
        host[0] = '\0';
    }
    std::random_device random;
    // The random tag tells copies apart when host and process id are the same, as after a restart.
    const unsigned long long tag = (static_cast<unsigned long long>(random()) << 32) ^ random();
    return std::string(host) + ":" + std::to_string(getpid()) + ":" + std::to_string(tag % 1000000007ULL);
}

std::int64_t WallClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

CRequestLeases::CRequestLeases(CDbConnection& connection, std::string owner, std::int64_t leaseMs,
                               std::function<std::int64_t()> nowMs)
    : m_connection(connection), m_owner(std::move(owner)), m_leaseMs(leaseMs), m_nowMs(std::move(nowMs))
{
}

bool CRequestLeases::Take(const std::string& url)
{
    const std::int64_t now = m_nowMs();
    const auto held = m_heldElsewhere.find(url);
    if (held != m_heldElsewhere.end()) {
        // Another copy held it at the last try; no statement is spent until the retry time.
        if (now < held->second) {
            return false;
        }
        m_heldElsewhere.erase(held);
    }
    // With two copies, ten addresses here and none there, the share is 5, so five calls each give
    // one up. The DELETE stands last so it runs only when the rest holds; if it fails, the lease
    // is renewed below as usual.
    if (m_held.count(url) && !m_wantedByNoOther.count(url) && m_held.size() - m_wantedByNoOther.size() > FairShare() &&
        m_connection.Execute("DELETE FROM RequestLease WHERE Url = ? AND Owner = ?", {url, m_owner})) {
        m_held.erase(url);
        m_letGo.insert(url);
        // Counted for the others at once, so the total behind FairShare stays the same until
        // KeepAlive counts again.
        ++m_othersHeld;
        // Later than another copy's next claim, so that one that wants the address has it first.
        m_heldElsewhere[url] = now + 2 * RetryMs(m_leaseMs);
        return false;
    }
    bool won = true;
    // Test and write are one statement, so two copies cannot both win a free address. A lease that
    // ends exactly now still belongs to its owner.
    if (!Wrote(m_connection,
               "INSERT INTO RequestLease (Url, Owner, UntilMs) VALUES (?, ?, ?) ON CONFLICT (Url) DO UPDATE SET "
               "Owner = excluded.Owner, UntilMs = excluded.UntilMs WHERE RequestLease.Owner = excluded.Owner OR "
               "RequestLease.UntilMs < ?",
               {url, m_owner, CDbValue::Big(now + m_leaseMs), CDbValue::Big(now)}, won)) {
        return true;
    }
    if (won) {
        m_held.insert(url);
        // Let go and free still: no other copy asks for it, so it is kept from now on.
        if (m_letGo.erase(url)) {
            m_wantedByNoOther.insert(url);
        }
    } else {
        // Leaves all three sets together: m_wantedByNoOther must stay within m_held, or the size
        // subtractions would wrap.
        m_held.erase(url);
        m_letGo.erase(url);
        m_wantedByNoOther.erase(url);
        m_heldElsewhere[url] = now + RetryMs(m_leaseMs);
    }
    return won;
}

std::size_t CRequestLeases::FairShare() const
{
    // Rounds up: 7 contested addresses and 2 copies give 4. Rounded down to 3, the odd address
    // would keep being passed on.
    return (m_held.size() - m_wantedByNoOther.size() + m_othersHeld + m_copies - 1) / m_copies;
}

void CRequestLeases::KeepAlive()
{
    const std::int64_t now = m_nowMs();
    if (!m_present) {
        m_present = m_connection.Execute("INSERT INTO RequestLease (Url, Owner, UntilMs) VALUES (?, ?, ?) ON CONFLICT "
                                         "(Url) DO UPDATE SET UntilMs = excluded.UntilMs",
                                         {kCopyPrefix + m_owner, m_owner, CDbValue::Big(now + m_leaseMs)});
    }
    // Renewing after a third of the lease leaves two thirds for late calls. The update covers the
    // presence row too, as it goes by owner.
    if (now - m_renewedMs >= m_leaseMs / 3) {
        m_renewedMs = now;
        m_connection.Execute("UPDATE RequestLease SET UntilMs = ? WHERE Owner = ?",
                             {CDbValue::Big(now + m_leaseMs), m_owner});
        // A copy that has not come back for a whole lease time past its leases' end is gone, with its row.
        m_connection.Execute("DELETE FROM RequestLease WHERE UntilMs < ?", {CDbValue::Big(now - m_leaseMs)});
    }
    // Each live copy's rows, its own "copy:" row among them.
    if (!m_connection.Execute("SELECT Owner, COUNT(*) FROM RequestLease WHERE UntilMs >= ? GROUP BY Owner",
                              {CDbValue::Big(now)})) {
        return;
    }
    char owner[256] = {};
    std::int32_t rows = 0;
    if (!m_connection.BindText(1, owner, sizeof owner) || !m_connection.BindLong(2, &rows)) {
        return;
    }
    // Starts at 1 for this copy, whose own rows are skipped below, so FairShare never divides by
    // zero.
    std::size_t copies = 1;
    std::size_t othersHeld = 0;
    while (m_connection.Fetch()) {
        if (m_owner != owner) {
            ++copies;
            // One row is the presence row: 5 rows mean 4 addresses.
            othersHeld += rows > 1 ? static_cast<std::size_t>(rows - 1) : 0;
        }
        owner[0] = '\0';
    }
    // A copy that came or went may want what none wanted before.
    if (copies != m_copies) {
        m_wantedByNoOther.clear();
    }
    m_copies = copies;
    m_othersHeld = othersHeld;
}

// Frees the addresses without waiting for the leases to end. Clearing m_present makes the next
// KeepAlive announce this copy again.
void CRequestLeases::ReleaseAll()
{
    m_connection.Execute("DELETE FROM RequestLease WHERE Owner = ?", {m_owner});
    m_heldElsewhere.clear();
    m_held.clear();
    m_letGo.clear();
    m_wantedByNoOther.clear();
    m_present = false;
}

CHostSlots::CHostSlots(CDbConnection& connection, std::function<std::int64_t()> nowMs)
    : m_connection(connection), m_nowMs(std::move(nowMs))
{
}

// Sets waitMs only when it returns false. With NextMs 10500 and now 10000 the wait is 500; the
// minimum of 1 covers a slot that changed between the two statements.
bool CHostSlots::Take(const std::string& host, std::int64_t intervalMs, std::int64_t& waitMs)
{
    const std::int64_t now = m_nowMs();
    bool taken = true;
    if (!Wrote(m_connection,
               "INSERT INTO HostSlot (Host, NextMs) VALUES (?, ?) ON CONFLICT (Host) DO UPDATE SET NextMs = "
               "excluded.NextMs WHERE HostSlot.NextMs <= ?",
               {host, CDbValue::Big(now + intervalMs), CDbValue::Big(now)}, taken) ||
        taken) {
        return true;
    }
    char next[24] = {};
    waitMs = 1;
    if (m_connection.Execute("SELECT NextMs FROM HostSlot WHERE Host = ?", {host}) &&
        m_connection.BindText(1, next, sizeof next) && m_connection.Fetch()) {
        waitMs = std::max<std::int64_t>(1, std::atoll(next) - now);
    }
    return false;
}

// Only ever moves the next time later, so a short hold cannot cut a longer one.
void CHostSlots::Hold(const std::string& host, std::int64_t forMs)
{
    m_connection.Execute("INSERT INTO HostSlot (Host, NextMs) VALUES (?, ?) ON CONFLICT (Host) DO UPDATE SET NextMs = "
                         "excluded.NextMs WHERE HostSlot.NextMs < excluded.NextMs",
                         {host, CDbValue::Big(m_nowMs() + forMs)});
}

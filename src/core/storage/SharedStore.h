#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/web/PolitenessGate.h"

class CDbConnection;

// "host:pid:random", naming one running copy of the program among those that share a store.
std::string MakeCopyId();
// Milliseconds since 1970 on the system clock: the one clock copies on several machines have in common (kept
// together by NTP), so lease and turn times written by one copy mean the same to the others.
std::int64_t WallClockMs();

// Leases on request addresses, so that copies sharing a store split the requests between them: a copy fetches
// an address only while it holds its lease. It keeps the lease by fetching and renewing, and loses it when it
// stops renewing for the lease time (stopped or dead); then any copy takes it over. One statement claims, an
// insert-or-update whose changed-row count says who won, so two copies racing for an address cannot both win.
// The copies balance: each keeps a row of its own under "copy:" and its id (no request has such an address),
// so each knows how many copies there are, and one holding more than its share lets an address go at its turn,
// before fetching it, for a copy with fewer to take on time. An address it let go that no other copy took (each
// user has sources of their own) it keeps from then on, outside the share.
class CRequestLeases final
{
public:
    CRequestLeases(CDbConnection& connection, std::string owner, std::int64_t leaseMs,
                   std::function<std::int64_t()> nowMs = WallClockMs);

    // True when the address's lease is this copy's (taken now or held already), renewed; false while another
    // copy holds it, or when this one let it go. A claim the store cannot answer reads as true: the copy fetches
    // as it would alone.
    bool Take(const std::string& url);
    // Says the copy is there, renews its leases once a third of the lease time has passed since the last
    // renewal (and drops the rows of copies long gone), and reads how many addresses each copy holds.
    void KeepAlive();
    // Gives every lease of this copy up, so that the others take the addresses over at once.
    void ReleaseAll();

private:
    // The share of the addresses more than one copy asks for that falls to each copy there is, rounded up.
    std::size_t FairShare() const;

    CDbConnection& m_connection;
    std::string m_owner;
    std::int64_t m_leaseMs;
    std::function<std::int64_t()> m_nowMs;
    std::int64_t m_renewedMs = 0;
    bool m_present = false;
    std::unordered_set<std::string> m_held;
    std::unordered_set<std::string> m_letGo;           // not yet taken by another copy
    std::unordered_set<std::string> m_wantedByNoOther; // held, let go once, and taken by none
    std::size_t m_othersHeld = 0;                      // addresses the other copies there hold, at the last count
    std::size_t m_copies = 1;                          // copies there, this one too
    // Addresses another copy held at the last claim, and when to claim them again: not at every pass.
    std::unordered_map<std::string, std::int64_t> m_heldElsewhere;
};

// The politeness gate's turns per host, kept in the store for every copy that shares it.
class CHostSlots final : public IHostSlots
{
public:
    explicit CHostSlots(CDbConnection& connection, std::function<std::int64_t()> nowMs = WallClockMs);

    bool Take(const std::string& host, std::int64_t intervalMs, std::int64_t& waitMs) override;
    void Hold(const std::string& host, std::int64_t forMs) override;

private:
    CDbConnection& m_connection;
    std::function<std::int64_t()> m_nowMs;
};

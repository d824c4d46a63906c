#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/headlines/HistoryFollower.h"
#include "core/storage/SharedStore.h"

class CDatabase;
class CPolitenessGate;

// What the headline job does where several copies of the program share one store: it fetches only the request
// addresses whose lease it holds, takes turns at each host with the others through the gate, and shows the
// headlines the others store. Built on the secondary connection, whose statements commit at once, so that a
// claim never waits inside a transaction of the job's.
class CDeskShare final
{
public:
    static constexpr std::int64_t kPollMs = 1000;
    static constexpr std::int64_t kLookBackMs = 60000;

    CDeskShare(CDatabase& db, CPolitenessGate& gate, std::int64_t leaseMs);
    // The leases are given up for the others, and the gate decides alone again.
    ~CDeskShare();
    CDeskShare(const CDeskShare&) = delete;
    CDeskShare& operator=(const CDeskShare&) = delete;

    const std::string& CopyId() const { return m_copyId; }
    bool MayFetch(const std::string& url) { return m_leases.Take(url); }
    void ReleaseLeases() { m_leases.ReleaseAll(); }
    // Milliseconds until the next poll is due; 0: due now.
    std::int64_t MsUntilPoll() const;
    // When due: renews the leases and answers the headlines the other copies stored since the last poll.
    std::vector<CHistoryEntry> Poll();

private:
    std::string m_copyId;
    CPolitenessGate& m_gate;
    CRequestLeases m_leases;
    CHostSlots m_slots;
    CHistoryFollower m_follower;
    std::int64_t m_nextPollMs = 0;
};

/*
 * Joins the leases, the host slots and the history follower under one copy id and one poll timer.
 * The gate borrows the slots until destruction, so it must outlive this object.
 */
#include "core/headlines/DeskShare.h"

#include <algorithm>

#include "core/storage/Database.h"
#include "core/web/PolitenessGate.h"

CDeskShare::CDeskShare(CDatabase& db, CPolitenessGate& gate, std::int64_t leaseMs)
    : m_copyId(MakeCopyId()), m_gate(gate), m_leases(db.Secondary(), m_copyId, leaseMs), m_slots(db.Secondary()),
      m_follower(db, m_copyId, kLookBackMs, WallClockMs)
{
    m_gate.ShareSlots(&m_slots);
}

CDeskShare::~CDeskShare()
{
    m_gate.ShareSlots(nullptr);
    m_leases.ReleaseAll();
}

std::int64_t CDeskShare::MsUntilPoll() const
{
    return std::max<std::int64_t>(0, m_nextPollMs - WallClockMs());
}

std::vector<CHistoryEntry> CDeskShare::Poll()
{
    if (MsUntilPoll() > 0) {
        return {};
    }
    // Set first, so the interval also holds if a call below throws.
    m_nextPollMs = WallClockMs() + kPollMs;
    m_leases.KeepAlive();
    return m_follower.Poll();
}

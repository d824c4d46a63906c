#include "core/headlines/HistoryFollower.h"

#include <algorithm>

CHistoryFollower::CHistoryFollower(CDatabase& db, std::string self, std::int64_t lookBackMs,
                                   std::function<std::int64_t()> nowMs)
    : m_reader(db), m_self(std::move(self)), m_lookBackMs(lookBackMs), m_nowMs(std::move(nowMs))
{
}

std::vector<CHistoryEntry> CHistoryFollower::Poll()
{
    std::vector<CHistoryEntry> fresh;
    if (!m_started) {
        const std::int64_t last = m_reader.LastId();
        if (last >= 0) {
            m_settled = last;
            m_started = true;
        }
        return fresh;
    }
    const std::int64_t now = m_nowMs();
    const std::int64_t highestBefore = m_seen.empty() ? m_settled : *m_seen.rbegin();
    for (CHistoryEntry& row : m_reader.After(m_settled)) {
        if (!m_seen.insert(row.id).second) {
            continue;
        }
        // An item too old when first met was stored unshown: no copy shows it.
        if (row.shown && row.storedBy != m_self) {
            fresh.push_back(std::move(row));
        }
    }
    const std::int64_t highest = m_seen.empty() ? m_settled : *m_seen.rbegin();
    if (highest > highestBefore) {
        m_gapMarks.emplace_back(highest, now);
    }
    Settle(now);
    return fresh;
}

void CHistoryFollower::Settle(std::int64_t now)
{
    while (!m_seen.empty()) {
        const std::int64_t next = m_settled + 1;
        if (m_seen.erase(next) == 0) {
            // A missing id: given up once it has been missing for the look-back time.
            while (!m_gapMarks.empty() && m_gapMarks.front().first < next) {
                m_gapMarks.pop_front();
            }
            if (m_gapMarks.empty() || now - m_gapMarks.front().second < m_lookBackMs) {
                return;
            }
            // The whole gap up to the next seen id, as far as this mark covers it, in one go.
            m_settled = std::min(*m_seen.begin() - 1, m_gapMarks.front().first);
            continue;
        }
        m_settled = next;
    }
}

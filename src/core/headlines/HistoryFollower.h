#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/storage/History.h"

class CDatabase;

// Follows History for the rows that other copies sharing the store add, so that every copy shows every new
// headline. A row's id is drawn at its insert but the row is seen at its commit, which may come after rows with
// higher ids: each poll reads again from the lowest id not yet settled, passes over the rows it had, and waits
// for an id missing below a seen one for the look-back time (a row committed late) before it gives it up (an
// insert rolled back).
class CHistoryFollower final
{
public:
    // self: the copy's own name in History's StoredBy; its rows were shown when it stored them.
    CHistoryFollower(CDatabase& db, std::string self, std::int64_t lookBackMs, std::function<std::int64_t()> nowMs);

    // The rows that arrived since the last poll, stored by other copies and marked shown, in id order. The first
    // poll starts at the newest row: those there already are not news.
    std::vector<CHistoryEntry> Poll();

private:
    void Settle(std::int64_t now);

    CHistoryReader m_reader;
    std::string m_self;
    std::int64_t m_lookBackMs;
    std::function<std::int64_t()> m_nowMs;
    bool m_started = false;
    std::int64_t m_settled = 0;    // every id up to this one is done with
    std::set<std::int64_t> m_seen; // ids above m_settled already read
    // (id, time): every id up to id that was missing was missing at time; ascending in both.
    std::deque<std::pair<std::int64_t, std::int64_t>> m_gapMarks;
};

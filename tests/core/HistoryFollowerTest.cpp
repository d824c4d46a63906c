#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixture.h"
#include "core/headlines/HistoryFollower.h"

namespace {

struct CFollowerRig
{
    CCoreFixture core;
    std::int64_t nowMs = 1766052000000;
    CHistoryFollower follower{core.db, "copy-a", 60000, [this] { return nowMs; }};

    // A row as a copy's commit makes it visible, with the id its insert drew.
    void Commit(int id, const std::string& headline, const std::string& storedBy, bool shown = true)
    {
        ASSERT_TRUE(core.primary.Execute("INSERT INTO History (Id, Symbol, Headline, Link, FirstSeenUtc, Shown, "
                                         "Alerted, StoredBy) VALUES (?, 'IBM', ?, ?, '2026-12-18T10:00:00Z', ?, 0, ?)",
                                         {id, headline, "http://n/" + std::to_string(id), shown ? 1 : 0, storedBy}));
    }
    std::vector<std::string> Poll()
    {
        std::vector<std::string> headlines;
        for (const CHistoryEntry& row : follower.Poll()) {
            headlines.push_back(row.headline);
        }
        return headlines;
    }
};

TEST(HistoryFollower, OthersShownRowsOnceEvenWhenCommittedOutOfOrder)
{
    CFollowerRig rig;
    rig.Commit(101, "there before the start", "copy-b");
    EXPECT_TRUE(rig.Poll().empty());

    struct CStep
    {
        std::vector<int> commits; // of copy b, unless the headline says otherwise
        std::int64_t advanceMs;
        std::vector<std::string> shown;
    };
    const std::vector<CStep> steps = {
        {{102, 104}, 0, {"b 102", "b 104"}},
        {{}, 1000, {}},                // read again, nothing new
        {{103}, 30000, {"b 103"}},     // drawn before 104, committed after it, within the look-back
        {{106}, 1000, {"b 106"}},      // 105 is missing
        {{}, 60000, {}},               // and given up after the look-back (an insert rolled back)
        {{105, 107}, 1000, {"b 107"}}, // so a commit that late is not shown; the next is
    };
    int n = 0;
    for (const CStep& step : steps) {
        rig.nowMs += step.advanceMs;
        for (int id : step.commits) {
            rig.Commit(id, "b " + std::to_string(id), "copy-b");
        }
        EXPECT_EQ(rig.Poll(), step.shown) << n++;
    }
    // Its own rows and the rows stored unshown (the age rule) are not shown by following.
    rig.Commit(108, "own", "copy-a");
    rig.Commit(109, "too old", "copy-b", false);
    rig.Commit(110, "b 110", "copy-b");
    rig.Commit(111, "written by a program that names no copy", "");
    EXPECT_EQ(rig.Poll(), (std::vector<std::string>{"b 110", "written by a program that names no copy"}));
    EXPECT_EQ(rig.core.LogText(), "");
}

} // namespace

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "core/storage/SharedStore.h"
#include "core/web/PolitenessGate.h"

namespace {

// One store, and a second copy's own connection to it.
struct CSharedRig
{
    CCoreFixture core;
    CDbConnection other{core.log, core.store.connection, "gHoRbUcXe"};
    std::int64_t nowMs = 1766052000000;

    CSharedRig() { other.Connect(core.dbPath); }
    std::function<std::int64_t()> Clock()
    {
        return [this] { return nowMs; };
    }
};

TEST(RequestLeases, OneCopyAtATimeTakenOverWhenNotRenewedAndGivenUp)
{
    CSharedRig rig;
    CRequestLeases a(rig.core.secondary, "copy-a", 3000, rig.Clock());
    CRequestLeases b(rig.other, "copy-b", 3000, rig.Clock());
    const std::string url = "http://127.0.0.1:1/q?s=ibm";
    struct CStep
    {
        std::int64_t advanceMs;
        bool aTakes, bTakes;
    };
    // Each step: the clock moves on, then a claims, then b.
    const CStep steps[] = {
        {0, true, false},    // a first
        {1000, true, false}, // a renews by fetching; b waits
        {3999, true, false}, // renewed at 1000: still a's
        {3001, false, true}, // b claims after a missed one lease time; a asks again and loses
        {1001, false, true}, // a's loss is remembered for a third of the lease; b renews
        {2000, false, true}, // a's next claim meets b's renewed lease
    };
    int n = 0;
    for (const CStep& step : steps) {
        rig.nowMs += step.advanceMs;
        if (n == 3) {
            EXPECT_EQ(b.Take(url), step.bTakes) << n;
            EXPECT_EQ(a.Take(url), step.aTakes) << n;
        } else {
            EXPECT_EQ(a.Take(url), step.aTakes) << n;
            EXPECT_EQ(b.Take(url), step.bTakes) << n;
        }
        ++n;
    }
    // Given up: the other copy takes it at once (after its remembered loss).
    b.ReleaseAll();
    rig.nowMs += 1001;
    EXPECT_TRUE(a.Take(url));
    EXPECT_FALSE(b.Take(url));
    // Renewal without fetching keeps every lease of the copy.
    CRequestLeases c(rig.other, "copy-c", 3000, rig.Clock());
    rig.nowMs += 2000;
    a.KeepAlive();
    rig.nowMs += 2000;
    EXPECT_FALSE(c.Take(url));
    rig.nowMs += 1001;
    EXPECT_TRUE(c.Take(url));
    EXPECT_EQ(rig.core.LogText(), "");
}

TEST(RequestLeases, ACopyHoldingMoreThanItsShareLetsAddressesGoAtTheirTurn)
{
    CSharedRig rig;
    CRequestLeases a(rig.core.secondary, "copy-a", 3000, rig.Clock());
    CRequestLeases b(rig.other, "copy-b", 3000, rig.Clock());
    const std::vector<std::string> urls = {"http://h/1", "http://h/2", "http://h/3", "http://h/4", "http://h/5"};
    for (const std::string& url : urls) {
        EXPECT_TRUE(a.Take(url));
    }
    // b starts: a sees two copies at its next count, so three addresses of five are its share.
    b.KeepAlive();
    a.KeepAlive();
    std::vector<bool> aTakes, bTakes;
    for (const std::string& url : urls) {
        aTakes.push_back(a.Take(url));
    }
    for (const std::string& url : urls) {
        bTakes.push_back(b.Take(url));
    }
    EXPECT_EQ(aTakes, (std::vector<bool>{false, false, true, true, true}));
    EXPECT_EQ(bTakes, (std::vector<bool>{true, true, false, false, false}));
    // Balanced: neither lets go any more.
    rig.nowMs += 1000;
    a.KeepAlive();
    b.KeepAlive();
    for (const std::string& url : urls) {
        EXPECT_NE(a.Take(url), b.Take(url)) << url;
    }
    EXPECT_EQ(rig.core.LogText(), "");
}

TEST(RequestLeases, AnAddressNoOtherCopyAsksForIsLetGoOnceAndThenKept)
{
    CSharedRig rig;
    CRequestLeases a(rig.core.secondary, "copy-a", 3000, rig.Clock());
    CRequestLeases b(rig.other, "copy-b", 3000, rig.Clock());
    const std::vector<std::string> urls = {"http://h/1", "http://h/2", "http://h/3", "http://h/4"};
    for (const std::string& url : urls) {
        EXPECT_TRUE(a.Take(url));
    }
    b.KeepAlive();
    a.KeepAlive();
    auto turn = [&] {
        std::vector<bool> takes;
        for (const std::string& url : urls) {
            takes.push_back(a.Take(url));
        }
        return takes;
    };
    EXPECT_EQ(turn(), (std::vector<bool>{false, false, true, true}));
    // b asks for the first address only; a takes the second back once b has had its chance.
    EXPECT_TRUE(b.Take(urls[0]));
    rig.nowMs += 2000;
    a.KeepAlive();
    EXPECT_EQ(turn(), (std::vector<bool>{false, true, true, true}));
    rig.nowMs += 2000;
    a.KeepAlive();
    b.KeepAlive();
    EXPECT_EQ(turn(), (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(rig.core.LogText(), "");
}

TEST(RequestLeases, TwoCopiesRacingForEveryAddressWinEachOnce)
{
    if (!OnPostgres()) {
        GTEST_SKIP() << "a file takes one writer at a time; the race is a server's";
    }
    CSharedRig rig;
    constexpr int kUrls = 300;
    std::vector<std::atomic<int>> winners(kUrls);
    auto race = [&](CDbConnection& connection, const std::string& owner) {
        CRequestLeases leases(connection, owner, 60000);
        for (int i = 0; i < kUrls; ++i) {
            if (leases.Take("http://h/" + std::to_string(i))) {
                ++winners[i];
            }
        }
    };
    std::thread first(race, std::ref(rig.core.secondary), "copy-a");
    race(rig.other, "copy-b");
    first.join();
    for (int i = 0; i < kUrls; ++i) {
        EXPECT_EQ(winners[i], 1) << i;
    }
    EXPECT_EQ(rig.core.LogText(), "");
}

TEST(HostSlots, TurnsAndHoldsAreEveryCopysGatesToo)
{
    CSharedRig rig;
    CHostSlots slotsA(rig.core.secondary, rig.Clock());
    CHostSlots slotsB(rig.other, rig.Clock());
    std::int64_t gateMs = 5000000;
    CGateRules rules;
    rules.loopbackHostIntervalMs = 1000;
    CPolitenessGate a(
        rig.core.log, [&] { return gateMs; }, [] { return 0.0; }, rules);
    CPolitenessGate b(
        rig.core.log, [&] { return gateMs; }, [] { return 0.0; }, rules);
    a.ShareSlots(&slotsA);
    b.ShareSlots(&slotsB);
    const std::string one = "http://127.0.0.1:1/q?s=ibm";
    const std::string two = "http://127.0.0.1:1/q?s=msft";

    EXPECT_TRUE(a.NoteSent(one));
    // b's own gate knew nothing of it; the shared turn holds b back for the rest of a's interval.
    EXPECT_EQ(b.EarliestFor(two), gateMs);
    rig.nowMs += 400;
    gateMs += 400;
    EXPECT_FALSE(b.NoteSent(two));
    EXPECT_EQ(b.EarliestFor(two), gateMs + 600);
    rig.nowMs += 600;
    gateMs += 600;
    EXPECT_TRUE(b.NoteSent(two));
    EXPECT_EQ(a.EarliestFor(one), gateMs); // a's own interval has passed; the shared turn is b's now
    EXPECT_FALSE(a.NoteSent(one));

    // A pause one copy was asked for holds the other back as well.
    rig.nowMs += 1000;
    gateMs += 1000;
    b.NoteAnswer(two, 429, "30");
    EXPECT_FALSE(a.NoteSent(one));
    EXPECT_EQ(a.EarliestFor(one), gateMs + 30000);
    rig.nowMs += 30000;
    gateMs += 30000;
    EXPECT_TRUE(a.NoteSent(one));
}

} // namespace

/*
 * Runs two copies of the headline job, with different users, against one shared store and a local
 * page server. Both jobs are stepped in turn on the test's own thread, so the test decides which
 * copy makes progress and can stop one simply by no longer stepping it. The first phase checks
 * that the copies divide the page requests while each shows all headlines and alerts on its own
 * user's phrases. The second leaves one copy idle and checks that the other takes over its
 * addresses and still picks up a row committed late.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "DeskCopy.h"
#include "PageServer.h"
#include "QuotePages.h"
#include "core/headlines/SectorThread.h"
#include "core/storage/History.h"
#include "core/storage/TableOps.h"
#include "core/util/AsciiText.h"
#include "core/web/PolitenessGate.h"

namespace {

// Steps the running copies in turn, each while it waits for no transfer, until done.
bool RunCopies(const std::vector<CDeskCopy*>& copies, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        // Looked at only between rounds, after done() has failed, so a stalled run ends in a
        // failed assertion instead of looping forever.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        bool stepped = false;
        for (CDeskCopy* copy : copies) {
            if (!copy->job.WaitingForTransfer()) {
                copy->job.Step();
                stepped = true;
            }
        }
        // Sleeps only when every copy was waiting for a transfer; otherwise the next round starts
        // at once.
        if (!stepped) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    return true;
}

// The main list holds rows rows and the job is between pages again, its alerts for them made.
bool Shown(CDeskCopy& copy, std::size_t rows)
{
    // The count must match exactly: going past rows is not taken as done. The state check keeps
    // the caller from reading the alert list before the job has finished with the page.
    return copy.core.lists.main.rows.size() == rows && copy.job.State() == static_cast<int>(EHeadlineState::Request);
}

TEST(SharedDesk, TwoUsersCopiesSplitTheRequestsShowEveryHeadlineAndAlertTheirOwnPhrases)
{
    if (!OnPostgres()) {
        GTEST_SKIP() << "copies share a server's store; on a file one copy works alone";
    }
    CCoreFixture core;
    CPageServer site;
    const std::vector<std::string> symbols = {"IBM", "MSFT", "ORCL", "SAP", "INTC", "AMD"};
    std::map<std::string, std::vector<CEntry>> pages = {
        {"ibm", {At("wins contract")}}, {"msft", {At("merger talks")}}, {"orcl", {At("wins contract")}},
        {"sap", {At("merger ends")}},   {"intc", {At("earnings")}},     {"amd", {At("merger and contract")}},
    };
    auto serve = [&] {
        for (const auto& [symbol, entries] : pages) {
            site.Serve("/q?s=" + symbol, QuotePage(entries));
        }
    };
    serve();
    // The symbol travels in the query, so one handler for /q looks up the page stored under the
    // full address. The cast to void gives both arms of the conditional the same type.
    site.Handle("/q", [&](const httplib::Request& request, httplib::Response& response) {
        const auto page = site.Page("/q?s=" + request.get_param_value("s"));
        page ? response.set_content(*page, "text/html") : void(response.status = 404);
    });
    for (const std::string& symbol : symbols) {
        ASSERT_TRUE(AddSecurityRow(core.db, "Technology", "Software", "Company " + symbol, symbol));
    }
    auto requests = [&] {
        std::map<std::string, int> counts;
        for (const CPageRequest& request : site.Requests()) {
            ++counts[request.Param("s")];
        }
        return counts;
    };

    CDeskCopy a(core, site.Host(), "alice");
    CDeskCopy b(core, site.Host(), "bob");
    // The same sector's phrases, each user's own.
    ASSERT_TRUE(a.core.db.Execute(Sql::kPhraseInsert, {"Technology", "contract"}));
    ASSERT_TRUE(b.core.db.Execute(Sql::kPhraseInsert, {"Technology", "merger"}));
    // A multiset ignores the order of arrival, which depends on which copy read which page, yet
    // still catches a headline shown twice.
    const std::multiset<std::string> all = {"IBM wins contract", "MSFT merger talks", "ORCL wins contract",
                                            "SAP merger ends",   "INTC earnings",     "AMD merger and contract"};
    ASSERT_TRUE(RunCopies({&a, &b}, [&] { return Shown(a, 6) && Shown(b, 6); }));
    EXPECT_EQ(a.Headlines(a.core.lists.main), all);
    EXPECT_EQ(b.Headlines(b.core.lists.main), all);
    // AMD's headline holds both phrases and so alerts both users; INTC's holds neither and alerts
    // no one.
    EXPECT_EQ(a.Headlines(a.core.lists.notify),
              (std::multiset<std::string>{"IBM wins contract", "ORCL wins contract", "AMD merger and contract"}));
    EXPECT_EQ(b.Headlines(b.core.lists.notify),
              (std::multiset<std::string>{"MSFT merger talks", "SAP merger ends", "AMD merger and contract"}));
    // Every address once, the work split between the two.
    std::map<std::string, int> once;
    for (const auto& [symbol, entries] : pages) {
        once[symbol] = 1;
    }
    EXPECT_EQ(requests(), once);
    // The split may be uneven, such as 5 and 1, but neither copy may do all the work.
    EXPECT_GT(a.counters.pagesRead, 0);
    EXPECT_GT(b.counters.pagesRead, 0);
    EXPECT_EQ(a.counters.pagesRead + b.counters.pagesRead, 6);

    // A third copy's History row whose id is drawn before the rows below, committed after them.
    CCoreFixture third(CCoreFixture::CSameStore{core});
    CDbConnection& lateConnection = third.db.Primary();
    // Left open until b has shown its updates, so the inserted row stays invisible to the other
    // connections meanwhile.
    ASSERT_TRUE(lateConnection.BeginTransaction());
    CHistoryEntry late;
    late.symbol = "IBM";
    late.headline = "committed late";
    late.link = LinkOf(late.headline);
    late.source = "Quote page";
    late.publishedUtc = late.firstSeenUtc = IsoUtc(core.clock.now);
    late.storedBy = "copy-x";
    ASSERT_TRUE(AddHistory(lateConnection, late));

    // Copy a stops while it holds its addresses; b takes them over once their leases run out, and no other.
    for (auto& [symbol, entries] : pages) {
        entries.insert(entries.begin(), At("update merger", "Mon 9:30am"));
    }
    serve();
    // Fixed from here on, as a is not stepped again. If a read 3 pages, b must reach 9 rows, then
    // 10 with the late one.
    const std::size_t taken = static_cast<std::size_t>(a.counters.pagesRead);
    ASSERT_TRUE(RunCopies({&b}, [&] { return Shown(b, 6 + taken); }));
    ASSERT_TRUE(lateConnection.Commit());
    // A reader that only asked for ids above the highest it had seen would miss this row, and the
    // wait would time out.
    ASSERT_TRUE(RunCopies({&b}, [&] { return Shown(b, 6 + taken + 1); }));
    std::set<std::string> updated;
    // The first six rows keep their places and new ones are appended, so the updates start at
    // index 6.
    for (std::size_t i = 6; i < 6 + taken; ++i) {
        EXPECT_EQ(b.core.lists.main.rows[i].headline, "update merger");
        updated.insert(b.core.lists.main.rows[i].symbol);
    }
    EXPECT_EQ(b.core.lists.main.rows.back().headline, "committed late");
    // Its id is below those b had seen before it.
    const std::vector<std::string> byId =
        core.db.ReadTexts({"SELECT Headline FROM History WHERE Headline IN ('committed late', 'update merger') ORDER "
                           "BY Id",
                           EConnection::Primary},
                          {}, 1, 64);
    // Stops here on an empty result, since front() on an empty vector is undefined.
    ASSERT_FALSE(byId.empty());
    EXPECT_EQ(byId.front(), "committed late");
    std::set<std::string> askedTwice;
    for (const auto& [symbol, count] : requests()) {
        EXPECT_LE(count, 2) << symbol;
        // Two requests mean a's first read plus b's takeover; an address b had read itself stays
        // at one.
        if (count == 2) {
            askedTwice.insert(symbol);
        }
    }
    std::set<std::string> updatedLower;
    for (const std::string& symbol : updated) {
        // The list holds symbols in upper case, the requests in lower case.
        updatedLower.insert(AsciiLowered(symbol));
    }
    EXPECT_EQ(askedTwice, updatedLower);
    // Three alerts from the first phase plus one per "update merger"; "committed late" does not
    // contain b's phrase.
    EXPECT_EQ(b.core.lists.notify.rows.size(), 3 + taken);
    EXPECT_EQ(a.core.LogText() + b.core.LogText(), "");
}

} // namespace

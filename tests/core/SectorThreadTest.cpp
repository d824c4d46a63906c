/*
 * Steps a headline job by hand on the test's own thread, against a local page server and a fresh
 * database, and checks what was asked for, stored, shown, sounded and logged. CHeadlineRig holds
 * the whole set-up; its fake lists and sound write to one journal, so the order between them can
 * be compared. A test first fills the rig with a sector, securities, pages and phrases, then steps
 * until a page has ended or some condition holds. Answers come from the server's threads, so what
 * a handler shares with the test needs a lock, an atomic or a future, and the waits have a time
 * limit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <ctime>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CoreFixture.h"
#include "PageServer.h"
#include "QuotePages.h"
#include "core/app/JobScheduler.h"
#include "core/headlines/HeadlineSource.h"
#include "core/headlines/NewsValue.h"
#include "core/headlines/SectorNames.h"
#include "core/headlines/SectorThread.h"
#include "core/headlines/SourceFilter.h"
#include "core/storage/History.h"
#include "core/storage/TableOps.h"
#include "core/web/PolitenessGate.h"

namespace {

// Rows and sounds written to one journal, so that their order across the lists shows.
struct CJournal
{
    std::vector<std::string> entries;
    std::function<void(const std::string&)> onEntry; // sees each entry as it is written
    // The entry is stored before onEntry sees it, so a hook can count the database's rows at the
    // very moment a headline is shown or a sound is played.
    void Add(const std::string& entry)
    {
        entries.push_back(entry);
        if (onEntry) {
            onEntry(entry);
        }
    }
};

class CJournalList : public CFakeList
{
public:
    CJournalList(CJournal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    // Both records are kept: the base class holds the full row for checks of single fields, the
    // journal a short line such as "main IBM One" for checks of order. The base comes first, so
    // the row is already in the list when the journal's hook runs.
    void AppendRow(const CListRow& row) override
    {
        CFakeList::AppendRow(row);
        m_journal.Add(m_name + " " + row.symbol + " " + row.headline);
    }

private:
    CJournal& m_journal;
    std::string m_name;
};

class CJournalLists : public IHeadlineLists
{
public:
    explicit CJournalLists(CJournal& journal)
        : main(journal, "main"), notify(journal, "notify"), custom(journal, "custom")
    {
    }
    // Null stands for a closed headline window; the other two lists are there whether it is open
    // or not.
    IHeadlineList* MainList() override { return mainOpen ? &main : nullptr; }
    IHeadlineList* NotifyList() override { return &notify; }
    IHeadlineList* CustomList() override { return &custom; }

    CJournalList main;
    CJournalList notify;
    CJournalList custom;
    bool mainOpen = true;
};

class CJournalSound : public CFakeSound
{
public:
    explicit CJournalSound(CJournal& journal) : m_journal(journal) {}
    void PlaySync(const std::string& name) override
    {
        CFakeSound::PlaySync(name);
        m_journal.Add("sound " + name);
    }

private:
    CJournal& m_journal;
};

// A headline job on a fresh database, talking to its own quote site.
struct CHeadlineRig
{
    // Declaration order counts here. The context is built from core, lists and sound, so they
    // stand above it, and job comes after them all, which means that it is destroyed first, while
    // everything it was given still exists.
    CCoreFixture core;
    CPageServer site;
    CJournal journal;
    CJournalLists lists{journal};
    CJournalSound sound{journal};
    CJobContext context{core.db,    core.log,        core.profile, core.status, core.prompter, sound,
                        core.clock, core.waitCursor, core.waker,   lists,       core.jobs,     core.settings};
    // Belongs to the rig and not to the job, so marker colours and the page count go on when a
    // second job is made.
    CHeadlineCounters counters;
    std::unique_ptr<CSectorThread> job;
    int pageEnds = 0;

    CHeadlineRig()
    {
        core.settings.quoteHost = site.Host();
        // The quote host: one page per lower-case symbol, 404 for the others.
        site.Handle("/q", [this](const httplib::Request& request, httplib::Response& response) {
            const std::optional<std::string> page = site.Page(QuoteKey(request.get_param_value("s")));
            if (!page) {
                response.status = 404;
                return;
            }
            response.set_content(*page, "text/html");
        });
    }
    static std::string QuoteKey(const std::string& symbol) { return "/q?s=" + symbol; }
    void SetPage(const std::string& symbol, const std::string& page) { site.Serve(QuoteKey(symbol), page); }
    // What the quote host was asked, as "symbol&d=display"; a request for any other path has that path in front.
    std::vector<std::string> Requests()
    {
        std::vector<std::string> requests;
        for (const CPageRequest& request : site.Requests()) {
            // Quote pages lose their path to keep the expected lists short: /q?s=ibm&d=t becomes
            // "ibm&d=t".
            requests.push_back((request.path == "/q" ? "" : request.path + "?") + request.Param("s") +
                               "&d=" + request.Param("d"));
        }
        return requests;
    }

    // The job is made at the first call, so a test can still change the context before it exists,
    // for instance to set the gate or the store file. After job.reset() the next call makes a new
    // job on the same database, which serves as a restart of the program.
    CSectorThread& Job()
    {
        if (!job) {
            job = std::make_unique<CSectorThread>(context, counters);
        }
        return *job;
    }
    // A page end is read from the state alone: a step that begins in state 7 or above and leaves
    // the job in state 5. A step that begins lower does not count, even if it ends in 5.
    void Step()
    {
        const int before = Job().State();
        Job().Step();
        if (before >= 7 && Job().State() == 5) {
            ++pageEnds;
        }
    }
    // Steps until done; a pending transfer ends on its own thread, so the loop waits for it meanwhile.
    bool RunUntil(const std::function<bool()>& done, const std::function<void()>& step = nullptr)
    {
        // Two limits keep a stuck job from hanging the run. The 30 seconds bound the waiting for
        // transfers over the whole call, and the 200000 steps bound a job that keeps working and
        // never gets to done. Past the deadline the waiting stops but the stepping goes on to its
        // own limit, and the last check then gives the result.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int steps = 0; steps < 200000; ++steps) {
            if (done()) {
                return true;
            }
            while (Job().WaitingForTransfer() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            // Tests that run the job through a scheduler pass their own step; the others use the
            // rig's, which also counts page ends.
            step ? step() : Step();
        }
        return done();
    }
    // At the last page's end the next page's request is on its way; it is waited for, so the site has seen it.
    // (The job waits for a transfer only in its request state, where a page's end leaves it.)
    bool RunPages(int pages)
    {
        // Counted from the moment of the call, so calls add up: RunPages(2) and then RunPages(1)
        // is three pages in all.
        const int target = pageEnds + pages;
        return RunUntil([&] { return pageEnds >= target; }) && TransferSettled();
    }
    bool TransferSettled()
    {
        // Waits without stepping, so the job stays where it is and only the transfers move on.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Job().TransfersEnded() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return Job().TransfersEnded();
    }

    void SetPrefsSector(const std::string& sector) { core.db.Execute(Sql::kPrefsSectorUpdate, {sector}); }
    void AddSecurities(const std::string& sector, const std::vector<std::string>& symbols)
    {
        for (const std::string& symbol : symbols) {
            // The name decides the table, in any letter case: "custom" fills the Custom table,
            // while "Technology" adds security rows with a made-up company name.
            if (IsCustomSector(sector)) {
                AddCustomSymbol(core.db, symbol);
            } else {
                AddSecurityRow(core.db, sector, "Industry", "Company " + symbol, symbol);
            }
        }
    }
    // Makes a headline look as if an earlier run had stored it. The link has to be the one a page
    // entry with that text carries, because on a quote page a headline is known by its news value
    // together with its link.
    void Know(const std::string& symbol, const std::string& headline)
    {
        core.db.Execute(Sql::kNewsInsert, {symbol, NewsValue(headline), LinkOf(headline)});
    }
    // Looks by symbol and news value, not by link, so it cannot tell apart two headlines that
    // share a value, such as "ab: IBM rises" and "ca: IBM rises". The count from NewsRows covers
    // that.
    bool Stored(const std::string& symbol, const std::string& headline)
    {
        return core.db.Exists(Sql::kNewsLookup, {symbol, NewsValue(headline)});
    }
    int NewsRows()
    {
        return static_cast<int>(core.db.ReadTexts({"SELECT symbol FROM NEWS", EConnection::Primary}, {}, 1, 16).size());
    }
    std::vector<int> Images(const CFakeList& list)
    {
        std::vector<int> images;
        for (const CListRow& row : list.rows) {
            images.push_back(row.image);
        }
        return images;
    }
    int LogCount(const std::string& text) { return core.LogCount(text); }
};

using CPhrases = std::vector<std::pair<std::string, std::string>>; // sector, phrase

// One scan from seed to result. The fields down to pagesToRun set the rig up; those after it are
// what must come out. newsRows counts the rows seeded through known as well as the new ones.
struct CScanCase
{
    const char* name;
    std::string sector;
    std::vector<std::string> symbols;
    std::map<std::string, std::vector<CEntry>> pages; // by lower-case symbol
    std::vector<std::pair<std::string, std::string>> known;
    CPhrases phrases;
    std::string notifySector; // the profile's active notification sector
    bool mainOpen;
    int pagesToRun;
    std::vector<std::string> requests; // the pages read, then the next two, asked for while the last was read
    std::vector<std::string> journal;
    std::vector<std::string> stored; // headlines of the first symbol that must be in NEWS afterwards
    int newsRows;
};

TEST(SectorThread, ScansPagesStoresAndShowsNewHeadlines)
{
    // The job asks for the next two pages while it reads the current one, so each requests list is
    // two longer than the pages run: one page of IBM and MSFT gives ibm, msft, ibm. A page is read
    // from the top until a known or a dated headline. With Old seeded, the page One, Two, Old,
    // After adds two rows, never reaches After, and leaves three rows in NEWS. An equal news value
    // alone does not make a headline known; the link has to match too.
    const std::vector<CScanCase> cases = {
        {"first headline known: nothing added, next security",
         "Technology",
         {"IBM", "MSFT"},
         {{"ibm", {At("Old one"), At("Older one")}}, {"msft", {At("Windows ships")}}},
         {{"IBM", "Old one"}},
         {},
         "",
         true,
         2,
         {"ibm&d=t", "msft&d=t", "ibm&d=t", "msft&d=t"},
         {"main MSFT Windows ships"},
         {},
         2},
        {"two new then a known one: both in page order, page ends",
         "Technology",
         {"IBM", "MSFT"},
         {{"ibm", {At("One"), At("Two", "Mon 1:15pm"), At("Old"), At("After")}}},
         {{"ibm", "Old"}},
         {},
         "",
         true,
         1,
         {"ibm&d=t", "msft&d=t", "ibm&d=t"},
         {"main IBM One", "main IBM Two"},
         {"One", "Two"},
         3},
        {"a dated entry ends the page",
         "Technology",
         {"IBM"},
         {{"ibm", {At("One"), At("Two", "Mon 12:01pm"), At("Three", "Mar 3"), At("Four")}}},
         {},
         {},
         "",
         true,
         1,
         {"ibm&d=t", "ibm&d=t", "ibm&d=t"},
         {"main IBM One", "main IBM Two"},
         {"One", "Two"},
         2},
        {"quotes and apostrophes are left out",
         "Technology",
         {"IBM"},
         {{"ibm", {At("IBM's \"big\" day")}}},
         {},
         {},
         "",
         true,
         1,
         {"ibm&d=t", "ibm&d=t", "ibm&d=t"},
         {"main IBM IBMs big day"},
         {"IBMs big day"},
         1},
        {"two headlines with the same news value and their own links are both new",
         "Technology",
         {"IBM"},
         {{"ibm", {At("ab: IBM rises"), At("ca: IBM rises"), At("Third")}}},
         {},
         {},
         "",
         true,
         1,
         {"ibm&d=t", "ibm&d=t", "ibm&d=t"},
         {"main IBM ab: IBM rises", "main IBM ca: IBM rises", "main IBM Third"},
         {"ab: IBM rises", "ca: IBM rises"},
         3},
        {"the same headline with the same link listed again is seen once",
         "Technology",
         {"IBM"},
         {{"ibm", {At("Twice"), At("Twice"), At("After")}}},
         {},
         {},
         "",
         true,
         1,
         {"ibm&d=t", "ibm&d=t", "ibm&d=t"},
         {"main IBM Twice"},
         {"Twice"},
         1},
        {"one security is visited again and again",
         "Technology",
         {"IBM"},
         {{"ibm", {At("One")}}},
         {},
         {},
         "",
         true,
         2,
         {"ibm&d=t", "ibm&d=t", "ibm&d=t", "ibm&d=t"},
         {"main IBM One"},
         {"One"},
         1},
        {"Custom: Custom row and sound, main row, phrase rows",
         "Custom",
         {"IBM"},
         {{"ibm", {At("IBM raises dividend")}}},
         {},
         {{"Custom", "dividend"}},
         "",
         true,
         1,
         {"ibm&d=t", "ibm&d=t", "ibm&d=t"},
         {"custom IBM IBM raises dividend", "sound Notify.wav", "main IBM IBM raises dividend",
          "notify IBM IBM raises dividend", "sound Down.wav"},
         {},
         1},
        {"lower-case custom selects the Custom table",
         "custom",
         {"Dell"},
         {{"dell", {At("Dell cuts prices")}}},
         {},
         {},
         "",
         true,
         1,
         {"dell&d=t", "dell&d=t", "dell&d=t"},
         {"custom DELL Dell cuts prices", "sound Notify.wav", "main DELL Dell cuts prices"},
         {},
         1},
        {"a later phrase matches across case; the row shows the headline as found",
         "Technology",
         {"IBM"},
         {{"ibm", {At("IBM Raises DIVIDEND")}}},
         {},
         {{"Technology", "zzz"}, {"Technology", "dividend"}},
         "",
         true,
         1,
         {"ibm&d=t", "ibm&d=t", "ibm&d=t"},
         {"main IBM IBM Raises DIVIDEND", "notify IBM IBM Raises DIVIDEND", "sound Down.wav"},
         {},
         1},
        {"two phrases give two rows and two sounds",
         "Technology",
         {"IBM"},
         {{"ibm", {At("IBM raises dividend")}}},
         {},
         {{"Technology", "RAISES"}, {"Technology", "dividend"}},
         "",
         true,
         1,
         {"ibm&d=t", "ibm&d=t", "ibm&d=t"},
         {"main IBM IBM raises dividend", "notify IBM IBM raises dividend", "sound Down.wav",
          "notify IBM IBM raises dividend", "sound Down.wav"},
         {},
         1},
        {"an empty phrase matches every headline",
         "Technology",
         {"IBM"},
         {{"ibm", {At("One"), At("Two")}}},
         {},
         {{"Technology", ""}},
         "",
         true,
         1,
         {"ibm&d=t", "ibm&d=t", "ibm&d=t"},
         {"main IBM One", "notify IBM One", "sound Down.wav", "main IBM Two", "notify IBM Two", "sound Down.wav"},
         {},
         2},
        {"the active notification sector's phrases are matched",
         "Technology",
         {"IBM"},
         {{"ibm", {At("IBM raises dividend")}}},
         {},
         {{"Technology", "raises"}, {"Financial", "dividend"}},
         "Financial",
         true,
         1,
         {"ibm&d=t", "ibm&d=t", "ibm&d=t"},
         {"main IBM IBM raises dividend", "notify IBM IBM raises dividend", "sound Down.wav"},
         {},
         1},
        {"no headline window: stored and alerted, shown in no main list",
         "Technology",
         {"IBM"},
         {{"ibm", {At("One")}}},
         {},
         {{"Technology", "one"}},
         "",
         false,
         1,
         {"ibm&d=t", "ibm&d=t", "ibm&d=t"},
         {"notify IBM One", "sound Down.wav"},
         {"One"},
         1},
    };
    for (const CScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHeadlineRig rig;
        rig.SetPrefsSector(c.sector);
        rig.AddSecurities(c.sector, c.symbols);
        for (const auto& page : c.pages) {
            rig.SetPage(page.first, QuotePage(page.second));
        }
        for (const auto& known : c.known) {
            rig.Know(known.first, known.second);
        }
        for (const auto& phrase : c.phrases) {
            AddPhrase(rig.core.db, phrase.first, phrase.second);
        }
        // The profile is written only when a case names a sector, and then that sector's phrases
        // are used in place of those of the job's own. In the Financial case both phrases fit the
        // headline, yet there is one notify row: "raises", which belongs to Technology, is not
        // used.
        if (!c.notifySector.empty()) {
            rig.core.profile.SetString("Notification", "Sector", c.notifySector);
        }
        rig.lists.mainOpen = c.mainOpen;

        ASSERT_TRUE(rig.RunPages(c.pagesToRun));
        EXPECT_EQ(rig.Requests(), c.requests);
        EXPECT_EQ(rig.journal.entries, c.journal);
        for (const std::string& headline : c.stored) {
            EXPECT_TRUE(rig.Stored(c.symbols.front(), headline)) << headline;
        }
        EXPECT_EQ(rig.NewsRows(), c.newsRows);
    }
}

TEST(SectorThread, RowsCarryThePageTextsCutToTheirFields)
{
    CHeadlineRig rig;
    rig.AddSecurities("Technology", {"IBM", "MSFT"});
    rig.SetPage("ibm", ReadFile(TALLYVANE_FIXTURES "/quotes/ibm.html"));
    // Each text is longer than its field. The headline is cut from 300 characters to 255, the
    // source from 100 to 63, the link to 255, and the time to 63, that is the 7 characters of
    // "9:05am " and 56 of the t's.
    CEntry longEntry = At(std::string(300, 'h'), "9:05am " + std::string(100, 't'));
    longEntry.source = std::string(100, 's');
    longEntry.url = "http://news.example/" + std::string(300, 'u');
    rig.SetPage("msft", QuotePage({longEntry, At("Next")}));

    ASSERT_TRUE(rig.RunPages(2));
    const std::vector<CListRow>& rows = rig.lists.main.rows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].symbol, "IBM");
    EXPECT_EQ(rows[0].time, "Tue 2:41pm");
    EXPECT_EQ(rows[0].headline, "IBM wins $2 billion cloud contract");
    EXPECT_EQ(rows[0].source, "Reuters");
    EXPECT_EQ(rows[1].time, "Tue 10:02am");
    EXPECT_EQ(rows[1].headline, "IBMs new chip doubles speed");
    EXPECT_EQ(rows[1].source, "AP");
    EXPECT_EQ(rig.core.db.ReadTexts(Sql::kNewsLookup, {"IBM", NewsValue("IBM wins $2 billion cloud contract")}, 3,
                                    Sql::kUrlCapacity),
              std::vector<std::string>{"http://biz.example/news/ibm-cloud.html"});

    EXPECT_EQ(rows[2].headline, std::string(255, 'h'));
    EXPECT_EQ(rows[2].source, std::string(63, 's'));
    EXPECT_EQ(rows[2].time, ("9:05am " + std::string(100, 't')).substr(0, 63));
    // The row is found by the value of the cut headline, so the cutting has to come before the
    // news value is worked out.
    EXPECT_EQ(rig.core.db.ReadTexts(Sql::kNewsLookup, {"MSFT", NewsValue(std::string(255, 'h'))}, 3, Sql::kUrlCapacity),
              std::vector<std::string>{longEntry.url.substr(0, 255)});
    EXPECT_EQ(rows[3].headline, "Next");
    EXPECT_EQ(rows[3].source, "Reuters");
    EXPECT_EQ(rows[3].time, "Mon 9:05am");
}

TEST(SectorThread, MarkerColoursFollowTheSymbolAndWrapAtSeven)
{
    {
        SCOPED_TRACE("ten rows of one symbol share a marker; the eleventh has the next");
        CHeadlineRig rig;
        rig.AddSecurities("Technology", {"IBM", "MSFT"});
        std::vector<CEntry> ten;
        // The colour changes with the symbol and not with the row: ten IBM rows keep marker 1 and
        // the first MSFT row gets 2.
        for (int i = 1; i <= 10; ++i) {
            ten.push_back(At("IBM story " + std::to_string(i)));
        }
        rig.SetPage("ibm", QuotePage(ten));
        rig.SetPage("msft", QuotePage({At("MSFT story")}));
        ASSERT_TRUE(rig.RunPages(2));
        EXPECT_EQ(rig.Images(rig.lists.main), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}));
    }
    {
        SCOPED_TRACE("each list counts on its own from the first row ever, wrapping at 7");
        CHeadlineRig rig;
        // Custom with an empty phrase sends each headline to all three lists, so one run checks
        // their three counters. Eight symbols are one more than there are markers: the first six
        // get 1 to 6, the seventh wraps to 0 and the eighth gets 1 again.
        const std::vector<std::string> symbols = {"A", "B", "C", "D", "E", "F", "G", "H"};
        rig.SetPrefsSector("Custom");
        rig.AddSecurities("Custom", symbols);
        AddPhrase(rig.core.db, "Custom", "");
        for (const std::string& symbol : symbols) {
            const std::string lower(1, static_cast<char>(symbol[0] - 'A' + 'a'));
            rig.SetPage(lower, QuotePage({At("News of " + symbol)}));
        }
        ASSERT_TRUE(rig.RunPages(8));
        const std::vector<int> expected = {1, 2, 3, 4, 5, 6, 0, 1};
        EXPECT_EQ(rig.Images(rig.lists.main), expected);
        EXPECT_EQ(rig.Images(rig.lists.custom), expected);
        EXPECT_EQ(rig.Images(rig.lists.notify), expected);
        EXPECT_EQ(rig.counters.mainColour, 1);
    }
    {
        SCOPED_TRACE("the counters outlive the job: a second job continues them");
        CHeadlineRig rig;
        // Starts as an earlier job would have left it; the next symbol takes (6 + 1) mod 7, which
        // is 0.
        rig.counters.mainColour = 6;
        rig.AddSecurities("Technology", {"IBM"});
        rig.SetPage("ibm", QuotePage({At("One")}));
        ASSERT_TRUE(rig.RunPages(1));
        EXPECT_EQ(rig.Images(rig.lists.main), std::vector<int>{0});
        EXPECT_EQ(rig.counters.mainColour, 0);
    }
}

TEST(SectorThread, EmptiedNewsMakesEveryHeadlineNewAgain)
{
    CHeadlineRig rig;
    rig.AddSecurities("Technology", {"IBM"});
    rig.SetPage("ibm", QuotePage({At("One"), At("Two")}));
    ASSERT_TRUE(rig.RunPages(2));
    EXPECT_EQ(rig.lists.main.RowCount(), 2);
    // The second page showed nothing, as both headlines were stored. With NEWS emptied the same
    // page is new from top to bottom, so the memory of what was seen is in the database and not in
    // the job.
    rig.core.db.Execute(Sql::kNewsDeleteAll);
    ASSERT_TRUE(rig.RunPages(1));
    EXPECT_EQ(rig.journal.entries,
              (std::vector<std::string>{"main IBM One", "main IBM Two", "main IBM One", "main IBM Two"}));
    EXPECT_EQ(rig.Requests().size(), 5u); // three pages read, the next two on their way
}

TEST(SectorThread, StopAndRunContinueAtTheSameCharacter)
{
    // The second page's answer waits until Stop was given; declared first, as the site's threads may still wait.
    std::promise<void> stopped;
    std::shared_future<void> stopGiven = stopped.get_future().share();
    // Raised on the server's threads, so it is atomic. The count is 1 when the second request
    // comes in; that answer is held back until Stop has been given, or for 10 seconds at most, so
    // that a failing test still ends.
    std::atomic<int> asked{0};
    CHeadlineRig rig;
    rig.AddSecurities("Technology", {"IBM"});
    const std::string page = QuotePage({At("First headline"), At("Second headline")});
    rig.site.Handle("/q", [&asked, stopGiven, page](const httplib::Request&, httplib::Response& response) {
        if (asked++ == 1) {
            stopGiven.wait_for(std::chrono::seconds(10));
        }
        response.set_content(page, "text/html");
    });
    // The scheduler takes four jobs; idle ones fill the first three places and the headline job
    // under test stands last.
    CFakeDirectoryJob idle;
    CJobScheduler scheduler({idle, idle, idle, rig.Job()}, rig.lists, rig.sound, rig.core.clock);
    // The scheduler steps the job here, not rig.Step, so page ends have to be counted in the same
    // way again, or the wait for pageEnds would never be met.
    auto idlePass = [&] {
        const int before = rig.Job().State();
        scheduler.OnIdle(2);
        if (before >= 7 && rig.Job().State() == 5) {
            ++rig.pageEnds;
        }
    };

    scheduler.HandleThreadMessage(kMsgRun);
    // Stop inside the first headline's text.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Job().State() == 11; }, idlePass));
    // Five more passes put the job in the middle of the text. After Stop a thousand passes must
    // leave it in state 11 with nothing shown.
    for (int i = 0; i < 5; ++i) {
        idlePass();
    }
    scheduler.HandleThreadMessage(kMsgStop);
    stopped.set_value();
    for (int i = 0; i < 1000; ++i) {
        idlePass();
    }
    EXPECT_EQ(rig.Job().State(), 11);
    EXPECT_TRUE(rig.journal.entries.empty());
    // The request waiting behind the one on its way did not leave.
    ASSERT_TRUE(rig.TransferSettled());
    EXPECT_EQ(rig.Requests().size(), 2u);

    // Run has to go on from the same character: one lost or read twice around the stop would show
    // in the text of the first headline.
    scheduler.HandleThreadMessage(kMsgRun);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.pageEnds == 1; }, idlePass));
    EXPECT_EQ(rig.journal.entries, (std::vector<std::string>{"main IBM First headline", "main IBM Second headline"}));
    ASSERT_TRUE(rig.TransferSettled());
    EXPECT_EQ(rig.Requests().size(), 2u); // the page, and the next asked for while it was read
}

// If message is set, the job must give up with that text and the last three fields are not looked
// at; otherwise they describe the first request.
struct CSetUpCase
{
    const char* name;
    std::optional<std::string> prefs; // none: the Prefs row is missing
    std::vector<std::string> technology;
    std::vector<std::string> custom;
    std::string message; // shown when no securities are found
    std::string agent;
    std::string pane1;
    std::string request;
};

TEST(SectorThread, SetUpFindsTheSectorAndItsSecurities)
{
    const std::string customMessage =
        "No securities found in the Database. Add securities into the Custom Dialog first.";
    const std::string sectorMessage = "Cannot Proceed. No securities found in the Database.";
    // The sector is used as stored: "custom" finds the Custom table and stays in lower case in the
    // agent text. A symbol is shown as stored but asked for in lower case, DeLL in the pane and
    // dell in the request.
    const std::vector<CSetUpCase> cases = {
        {"no Prefs row: Technology",
         std::nullopt,
         {"IBM"},
         {"DELL"},
         "",
         "Technology Sector Thread",
         " IBM",
         "ibm&d=t"},
        {"the stored sector", std::string("Financial"), {}, {}, sectorMessage, "", "", ""},
        {"lower-case custom",
         std::string("custom"),
         {"IBM"},
         {"DeLL"},
         "",
         "custom Sector Thread",
         " DeLL",
         "dell&d=t"},
        {"Custom with an empty Custom table", std::string("Custom"), {"IBM"}, {}, customMessage, "", "", ""},
        {"a symbol that could change the request is escaped",
         std::string("Technology"),
         {"A&B C"},
         {},
         "",
         "Technology Sector Thread",
         " A&B C",
         "a&b c&d=t"},
    };
    for (const CSetUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHeadlineRig rig;
        if (c.prefs) {
            rig.SetPrefsSector(*c.prefs);
        } else {
            rig.core.db.Primary().Execute("DELETE FROM Prefs");
        }
        rig.AddSecurities("Technology", c.technology);
        rig.AddSecurities("Custom", c.custom);
        // Set so that the end can be seen: the job clears the code to kJobNone when it finds no
        // securities, and leaves it alone when it can work.
        rig.core.jobs.code = kJobHeadlines;

        if (!c.message.empty()) {
            ASSERT_TRUE(rig.RunUntil([&] { return !rig.core.prompter.messages.empty(); }));
            EXPECT_EQ(rig.core.prompter.messages,
                      (std::vector<std::pair<std::string, EPromptIcon>>{{c.message, EPromptIcon::Stop}}));
            EXPECT_EQ(rig.Job().State(), 0);
            EXPECT_EQ(rig.core.jobs.code, kJobNone);
            EXPECT_TRUE(rig.Requests().empty());
            continue;
        }
        ASSERT_TRUE(rig.RunUntil([&] { return rig.Requests().size() == 1; }));
        EXPECT_TRUE(rig.core.prompter.messages.empty());
        // The parameter arrives decoded. An & sent as it stands would end the value at "a"; the
        // whole "a&b c" comes back only if it was escaped.
        EXPECT_EQ(rig.Requests().front(), c.request);
        EXPECT_EQ(rig.site.Requests().front().userAgent, c.agent);
        EXPECT_EQ(rig.core.status.panes[1], c.pane1);
        EXPECT_EQ(rig.core.jobs.code, kJobHeadlines);
    }
}

TEST(SectorThread, RunAfterAddingCustomSymbolsSetsUpAgain)
{
    CHeadlineRig rig;
    rig.SetPrefsSector("Custom");
    // The first set-up ends with the message. No new job is made after it: the same one sets up
    // again on later steps and now finds IBM, without a second message.
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.core.prompter.messages.empty(); }));
    rig.AddSecurities("Custom", {"IBM"});
    rig.SetPage("ibm", QuotePage({At("One")}));
    ASSERT_TRUE(rig.RunPages(1));
    EXPECT_EQ(rig.journal.entries, (std::vector<std::string>{"custom IBM One", "sound Notify.wav", "main IBM One"}));
    EXPECT_EQ(rig.core.prompter.messages.size(), 1u);
}

TEST(SectorThread, FailedRequestMovesOnAndLeavesThePagesReadText)
{
    CHeadlineRig rig;
    // Eleven before, so the one page read here makes the pane say 12; the failed request for IBM
    // must not add to it.
    rig.counters.pagesRead = 11; // pages read by earlier runs of the program's jobs
    rig.AddSecurities("Technology", {"IBM", "MSFT"});
    // MSFT's answer waits for the step below, which may begin its request but must not also end it.
    std::promise<void> stepped;
    std::shared_future<void> answer = stepped.get_future().share();
    rig.site.Handle("/q", [answer](const httplib::Request& request, httplib::Response& response) {
        if (request.get_param_value("s") != "msft") {
            response.status = 404;
            return;
        }
        answer.wait_for(std::chrono::seconds(10));
        response.set_content(QuotePage({At("One")}), "text/html");
    });

    // Stops when the answer for IBM is in but not yet taken, so the single step that follows is
    // the one that meets the 404.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Requests().size() == 1 && !rig.Job().WaitingForTransfer(); }));
    rig.Step();
    stepped.set_value();
    EXPECT_EQ(rig.Job().State(), 5);
    EXPECT_EQ(rig.core.status.panes.count(2), 0u);
    EXPECT_EQ(rig.LogCount("Timeout"), 0); // a 404 is an answer, not a failed transfer

    ASSERT_TRUE(rig.RunPages(1));
    EXPECT_EQ(rig.Requests(), (std::vector<std::string>{"ibm&d=t", "msft&d=t", "ibm&d=t", "msft&d=t"}));
    EXPECT_EQ(rig.core.status.panes[1], " IBM"); // the request on its way; the one waiting behind it is not named
    EXPECT_EQ(rig.core.status.panes[2], "12 Pages Read");
    EXPECT_EQ(rig.journal.entries, std::vector<std::string>{"main MSFT One"});
}

TEST(SectorThread, APageWaitingBehindAFailedRequestIsAskedForNextOnceTheHostMayBeAskedAgain)
{
    CHeadlineRig rig;
    // The gate reads the time through this variable, so the test moves the clock by hand and no
    // real pause has to be sat out.
    std::int64_t nowMs = 5000000;
    CPolitenessGate gate(
        rig.core.log, [&] { return nowMs; }, [] { return 0.0; });
    rig.context.gate = &gate;
    rig.AddSecurities("Technology", {"AAPL", "IBM", "MSFT"});
    rig.site.Handle("/q", [](const httplib::Request& request, httplib::Response& response) {
        const std::string symbol = request.get_param_value("s");
        if (symbol == "ibm") {
            response.status = 500;
            return;
        }
        response.set_content(QuotePage({At(symbol == "aapl" ? "AAPL one" : "MSFT one")}), "text/html");
    });

    ASSERT_TRUE(rig.RunPages(1));
    EXPECT_EQ(rig.Requests(), (std::vector<std::string>{"aapl&d=t", "ibm&d=t"})); // MSFT held behind the failure
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Job().SleepMs() > 0; }));           // the host backs off
    // Moves past the pause by the gate's own upper limit, so the test need not know the length
    // that was chosen.
    nowMs += CPolitenessGate::kMaxBackOffMs;
    ASSERT_TRUE(rig.RunPages(1));
    // MSFT was next in line when IBM failed and is asked for before the round starts again at
    // AAPL; IBM itself waits for its next turn.
    EXPECT_EQ(rig.Requests(), (std::vector<std::string>{"aapl&d=t", "ibm&d=t", "msft&d=t", "aapl&d=t", "ibm&d=t"}));
    EXPECT_EQ(rig.journal.entries, (std::vector<std::string>{"main AAPL AAPL one", "main MSFT MSFT one"}));
    // The 500 is logged as Timeout, unlike a 404, which leaves no such line.
    EXPECT_EQ(rig.LogCount("Timeout"), 1);
}

TEST(SectorThread, FailedInsertGivesUpThePageOnce)
{
    CHeadlineRig rig;
    rig.AddSecurities("Technology", {"IBM"});
    rig.SetPage("ibm", QuotePage({At("One"), At("Two")}));
    ASSERT_TRUE(RefuseAllInserts(rig.core.db.Primary(), "NEWS"));

    ASSERT_TRUE(rig.RunPages(2));
    // The page has two headlines, yet the log gets one line per reading: after the first refusal
    // the second is not tried.
    EXPECT_EQ(rig.LogCount("INSERT INTO NEWS"), 2); // one per page
    EXPECT_EQ(rig.Requests().size(), 4u);           // and the next two pages asked for
    EXPECT_TRUE(rig.journal.entries.empty());
    EXPECT_EQ(rig.NewsRows(), 0);
}

TEST(SectorThread, APagesHeadlinesAreCommittedBeforeAnyIsShownOrRings)
{
    CHeadlineRig rig;
    rig.AddSecurities("Technology", {"IBM"});
    AddPhrase(rig.core.db, "Technology", "");
    rig.SetPage("ibm", QuotePage({At("One"), At("Two"), At("Three")}));
    // Read on the other connection, which sees only what is committed.
    std::vector<int> committedRows;
    rig.journal.onEntry = [&](const std::string&) {
        committedRows.push_back(rig.core.db.Count({"SELECT COUNT(*) FROM NEWS", EConnection::Secondary}));
    };
    ASSERT_TRUE(rig.RunPages(1));
    EXPECT_EQ(rig.journal.entries.size(), 9u);
    // Nine entries, three for each headline, and each must see 3 committed rows. Showing a
    // headline right after its own insert was committed would give 1 at the first entry, and
    // committing after showing would give 0.
    EXPECT_EQ(committedRows, std::vector<int>(9, 3));
}

TEST(SectorThread, AFailedInsertKeepsAndShowsTheHeadlinesBeforeItAndGivesUpThePage)
{
    CHeadlineRig rig;
    rig.AddSecurities("Technology", {"IBM"});
    rig.SetPage("ibm", QuotePage({At("One"), At("Two"), At("Three")}));
    // Refused by link, so One goes in, Two fails, and Three is given up with the rest of the page
    // although it would not be refused itself. One stays stored and shown: the failure does not
    // undo what came before it.
    ASSERT_TRUE(RefuseInserts(rig.core.db.Primary(), "NEWS", "url", LinkOf("Two")));
    ASSERT_TRUE(rig.RunPages(1));
    EXPECT_EQ(rig.journal.entries, std::vector<std::string>{"main IBM One"});
    EXPECT_TRUE(rig.Stored("IBM", "One"));
    EXPECT_EQ(rig.NewsRows(), 1);
    EXPECT_EQ(rig.LogCount("refused"), 1);
}

TEST(SectorThread, AHeadlineAnotherCopyStoresFirstIsNeitherShownNorAlertedNorLogged)
{
    CHeadlineRig rig;
    rig.AddSecurities("Technology", {"IBM"});
    AddPhrase(rig.core.db, "Technology", "");
    rig.SetPage("ibm", QuotePage({At("One"), At("Two"), At("Three")}));
    // The other copy stores Two after this one looked it up and before it stores the page.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Job().State() == static_cast<int>(EHeadlineState::Store); }));
    // Both places get the secondary connection, so the row comes in from outside the primary one,
    // as it would from another running copy.
    CDatabase other(rig.core.secondary, rig.core.secondary);
    CHeadlineItem two;
    two.headline = "Two";
    two.link = LinkOf("Two");
    // It has the same link as Two on the page, so the job's own insert will meet a duplicate.
    // Unlike a refused insert, that must pass without a line in the log.
    ASSERT_TRUE(CHeadlineStore(other).Store(CHeadlineStore::MakeEntry("IBM", two, "Quote page", ESeenRule::QuotePage),
                                            true, 0));
    ASSERT_TRUE(rig.RunPages(1));
    // Two is seen now, so the page ends there, as at any known headline.
    EXPECT_EQ(rig.journal.entries, (std::vector<std::string>{"main IBM One", "notify IBM One", "sound Down.wav"}));
    EXPECT_EQ(rig.NewsRows(), 2);
    EXPECT_EQ(rig.core.LogText(), "");
}

TEST(SectorThread, AWindows1252HeadlineIsStoredAndReadBackByteForByte)
{
    // e acute, the right single quote, both double quotes and the euro sign, as the page's Windows-1252 bytes.
    CEntry entry = At("Caf\xE9 chain\x92s \x93record\x94 quarter: \x80"
                      "2 billion");
    // The literal is split because a hex escape takes in as many hex digits as follow, and the c
    // of "chos" is one; the same goes for the 2 after the euro sign above.
    entry.source = "Les \xC9"
                   "chos";
    CHeadlineRig rig;
    rig.AddSecurities("Technology", {"IBM"});
    rig.SetPage("ibm", QuotePage({entry}));

    ASSERT_TRUE(rig.RunPages(2)); // the second reading finds it stored
    // One row after two readings: had the stored form not been recognised as the page's headline,
    // the second reading would have shown it again.
    ASSERT_EQ(rig.lists.main.rows.size(), 1u);
    EXPECT_EQ(rig.lists.main.rows[0].headline, entry.headline);
    EXPECT_EQ(rig.lists.main.rows[0].source, entry.source);
    // The news value of the Windows-1252 bytes, on any database.
    EXPECT_EQ(rig.core.db.Count({"SELECT news FROM NEWS", EConnection::Primary}), NewsValue(entry.headline));
    EXPECT_TRUE(rig.Stored("IBM", entry.headline));
    EXPECT_EQ(
        rig.core.db.ReadRows({"SELECT Headline, Provider FROM History", EConnection::Primary}, {}, {1, 2}, {256, 64}),
        (std::vector<std::vector<std::string>>{{entry.headline, entry.source}}));
    if (OnPostgres()) {
        // The server holds the characters themselves in its UTF-8, not the bytes taken one by one.
        EXPECT_EQ(
            rig.core.db.ReadTexts(
                {"SELECT encode(convert_to(Headline, 'UTF8'), 'hex') FROM History", EConnection::Primary}, {}, 1, 256),
            std::vector<std::string>{"436166c3a920636861696ee280997320e2809c7265636f7264e2809d2071756172746572"
                                     "3a20e282ac322062696c6c696f6e"});
    }
    EXPECT_EQ(rig.LogCount("\n"), 0) << rig.core.LogText();
}

TEST(SectorThread, PhraseOptionsSourceUseAndAlertsOutsideTheWindow)
{
    struct CAlertRecorder : IAlertNotifier
    {
        // One alert becomes one line, so that kind, symbol, phrase, headline, provider and link
        // are compared together. A custom alert has no phrase and leaves that place empty, which
        // gives two bars in a row after the symbol.
        void Alert(const CAlert& alert) override
        {
            alerts.push_back((alert.kind == CAlert::EKind::Custom ? "custom " : "phrase ") + alert.symbol + "|" +
                             alert.phrase + "|" + alert.headline + "|" + alert.provider + "|" + alert.link);
        }
        std::vector<std::string> alerts;
    };
    struct CUseCase
    {
        const char* name;
        std::string sector;
        ESourceUse use;
        std::vector<std::string> journal;
        std::vector<std::string> alerts;
    };
    // Three phrases meet three headlines. The pattern div\w+nd fits "dividend" and rings with its
    // own sound. IBM, with letter case and whole word set, fits "IBM raises dividend" but not "ibm
    // whole word", which therefore gets no notify row. merger has no options and no sound of its
    // own, so it rings with Down.wav. What a listed provider means depends on the use: shown like
    // the others, the only one shown, or hidden.
    const std::vector<CUseCase> cases = {
        {"kept for reference: every headline, each phrase by its options and with its own sound",
         "Technology",
         ESourceUse::Reference,
         {"main IBM IBM raises dividend", "notify IBM IBM raises dividend", "sound /sounds/own.wav",
          "notify IBM IBM raises dividend", "sound Down.wav", "main IBM Wire merger talk",
          "notify IBM Wire merger talk", "sound Down.wav", "main IBM ibm whole word"},
         {"phrase IBM|div\\w+nd|IBM raises dividend|Reuters|http://news.example/IBM-raises-dividend.html",
          "phrase IBM|IBM|IBM raises dividend|Reuters|http://news.example/IBM-raises-dividend.html",
          "phrase IBM|merger|Wire merger talk|Muted Wire|http://news.example/Wire-merger-talk.html"}},
        {"only the listed providers",
         "Technology",
         ESourceUse::Only,
         {"main IBM Wire merger talk", "notify IBM Wire merger talk", "sound Down.wav"},
         {"phrase IBM|merger|Wire merger talk|Muted Wire|http://news.example/Wire-merger-talk.html"}},
        {"listed providers muted, also in the Custom bar",
         "Custom",
         ESourceUse::Muted,
         {"custom IBM IBM raises dividend", "sound Notify.wav", "main IBM IBM raises dividend",
          "notify IBM IBM raises dividend", "sound /sounds/own.wav", "notify IBM IBM raises dividend", "sound Down.wav",
          "custom IBM ibm whole word", "sound Notify.wav", "main IBM ibm whole word"},
         {"custom IBM||IBM raises dividend|Reuters|http://news.example/IBM-raises-dividend.html",
          "phrase IBM|div\\w+nd|IBM raises dividend|Reuters|http://news.example/IBM-raises-dividend.html",
          "phrase IBM|IBM|IBM raises dividend|Reuters|http://news.example/IBM-raises-dividend.html",
          "custom IBM||ibm whole word|AP|http://news.example/ibm-whole-word.html"}},
    };
    for (const CUseCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHeadlineRig rig;
        CAlertRecorder recorder;
        rig.context.alerts = &recorder;
        rig.SetPrefsSector(c.sector);
        rig.AddSecurities(c.sector, {"IBM"});
        CEntry wire = At("Wire merger talk");
        wire.source = "Muted Wire";
        CEntry ap = At("ibm whole word");
        ap.source = "AP";
        rig.SetPage("ibm", QuotePage({At("IBM raises dividend"), wire, ap}));
        AddPhraseRule(rig.core.db, c.sector, {"div\\w+nd", {false, false, true}, "/sounds/own.wav"});
        AddPhraseRule(rig.core.db, c.sector, {"IBM", {true, true, false}, ""});
        AddPhraseRule(rig.core.db, c.sector, {"merger", {}, ""});
        // "Wire" is enough to match the provider "Muted Wire": a part of the name decides.
        rig.core.db.Execute(Sql::kSourceInsert, {"Wire"});
        WriteSourceUse(rig.core.profile, c.use);

        ASSERT_TRUE(rig.RunPages(1));
        EXPECT_EQ(rig.journal.entries, c.journal);
        EXPECT_EQ(recorder.alerts, c.alerts);
        // Hidden or not, every headline is stored, so it is not taken as new again.
        EXPECT_EQ(rig.NewsRows(), 3);
    }
}

// Feeds in the shapes the providers publish, dated relative to the rig's clock.
std::string Rfc822(std::time_t when)
{
    std::tm tm{};
    gmtime_r(&when, &tm);
    char text[64];
    // strftime takes the day and month names from the C locale in force, and this date format
    // needs the English ones.
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

std::string Iso8601(std::time_t when)
{
    std::tm tm{};
    gmtime_r(&when, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// The texts go into the feed as they stand, so a title with an ampersand or angle brackets has to
// be escaped by the caller.
struct CFeedItem
{
    std::string title;
    std::string link;
    std::string id;
    std::time_t published;
};

std::string Rss(const std::string& channel, const std::vector<CFeedItem>& items)
{
    std::string feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>" + channel +
                       "</title><link>http://wire.example/</link>\n";
    for (const CFeedItem& item : items) {
        feed += "<item><title>" + item.title + "</title><link>" + item.link + "</link><guid isPermaLink=\"false\">" +
                item.id + "</guid><pubDate>" + Rfc822(item.published) + "</pubDate></item>\n";
    }
    return feed + "</channel></rss>\n";
}

std::string Atom(const std::string& title, const std::vector<CFeedItem>& items)
{
    std::string feed =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>" + title +
        "</title><id>urn:feed</id>\n";
    for (const CFeedItem& item : items) {
        feed += "<entry><title>" + item.title + "</title><id>" + item.id + "</id><link href=\"" + item.link +
                "\"/><updated>" + Iso8601(item.published) + "</updated></entry>\n";
    }
    return feed + "</feed>\n";
}

CHeadlineSource Source(const std::string& name, const std::string& urlTemplate, ESourceKind kind, bool on = true)
{
    return {name, urlTemplate, kind, on, 0};
}

// {quotehost} becomes the address of the local server, so requests for these sources stay on the
// machine. The letter case of the symbol comes from the template: {SYMBOL} asks for /rss/IBM and
// {symbol_lower} for /atom/ibm.
const CHeadlineSource kQuotePage = Source("Quote page", "http://{quotehost}/q?s={symbol}&d=t", ESourceKind::QuotePage);
const CHeadlineSource kRss = Source("Wire RSS", "http://{quotehost}/rss/{SYMBOL}", ESourceKind::Rss);
// Detect leaves the format open, so the job has to recognise the Atom feed from the answer itself.
const CHeadlineSource kAtom = Source("Filings", "http://{quotehost}/atom/{symbol_lower}", ESourceKind::Detect);

TEST(SectorThread, OneStoryFromTwoSourcesAlertsOnceAndSourcesAreReadAgainAtRun)
{
    CHeadlineRig rig;
    // A fixed clock with item dates counted from it, so the age of an item is the same whenever
    // the test runs.
    rig.core.clock.now = 1766052000;
    const std::time_t now = rig.core.clock.now;
    rig.AddSecurities("Technology", {"IBM"});
    AddPhrase(rig.core.db, "Technology", "contract");
    ASSERT_TRUE(SaveHeadlineSources(rig.core.db, {kQuotePage, kRss, kAtom}));
    rig.SetPage("ibm", QuotePage({At("IBM wins contract")}));
    // The contract story stands in all three sources under three links, yet only the copy from the
    // quote page is stored and alerted: across sources the same text is the same story. The
    // escaped tags in the second title are dropped, which leaves "IBM & the cloud".
    rig.site.Serve("/rss/IBM",
                   Rss("Wire", {{"IBM wins contract", "http://wire.example/1", "w-1", now - 60},
                                {"IBM &amp; the &lt;b&gt;cloud&lt;/b&gt;", "ftp://wire.example/2", "w-2", now - 120}}));
    rig.site.Serve("/atom/ibm", Atom("Filings", {{"IBM wins contract", "http://filings.example/1", "urn:f:1", now},
                                                 {"IBM files 8-K", "/filings/8k", "urn:f:2", now}}));

    ASSERT_TRUE(rig.RunPages(3));
    EXPECT_EQ(rig.site.Paths(), (std::vector<std::string>{"/q", "/rss/IBM", "/atom/ibm", "/q", "/rss/IBM"}));
    EXPECT_EQ(rig.journal.entries,
              (std::vector<std::string>{"main IBM IBM wins contract", "notify IBM IBM wins contract", "sound Down.wav",
                                        "main IBM IBM & the cloud", "main IBM IBM files 8-K"}));
    const std::vector<CListRow>& rows = rig.lists.main.rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].link, LinkOf("IBM wins contract"));
    // The feed's own title, Wire, is shown and not the name of the source, Wire RSS.
    EXPECT_EQ(rows[1].source, "Wire");
    EXPECT_EQ(rows[1].link, ""); // not http or https
    EXPECT_EQ(rows[2].source, "Filings");
    // A link without a host is completed with that of the feed.
    EXPECT_EQ(rows[2].link, "http://" + rig.site.Host() + "/filings/8k");
    EXPECT_EQ(rig.NewsRows(), 3); // the same story again is not stored again

    // Every item of a feed is checked again at the next visit; nothing is new.
    ASSERT_TRUE(rig.RunPages(3));
    EXPECT_EQ(rig.site.Paths().size(), 8u);
    EXPECT_EQ(rig.lists.main.rows.size(), 3u);

    // Switched off in the settings: the next Run leaves the source out.
    ASSERT_TRUE(SaveHeadlineSources(
        rig.core.db, {kQuotePage, Source("Wire RSS", kRss.urlTemplate, ESourceKind::Rss, false), kAtom}));
    rig.Job().OnRun();
    // The pages already asked for are read first.
    ASSERT_TRUE(rig.RunPages(3));
    const std::vector<std::string> paths = rig.site.Paths();
    // The first eight belong to the runs above. Of the three pages run here two had been asked for
    // already, so the new order shows from the ninth request on: RSS is gone and the quote page
    // takes turns with Atom.
    EXPECT_EQ(std::vector<std::string>(paths.begin() + 8, paths.end()),
              (std::vector<std::string>{"/q", "/atom/ibm", "/q"}));
}

TEST(SectorThread, FeedItemsTooOldAtTheFirstPollAreStoredUnshown)
{
    CHeadlineRig rig;
    rig.core.clock.now = 1766052000;
    const std::time_t now = rig.core.clock.now;
    rig.AddSecurities("Custom", {"IBM"});
    rig.SetPrefsSector("Custom");
    AddPhrase(rig.core.db, "Custom", "");
    ASSERT_TRUE(SaveHeadlineSources(rig.core.db, {kRss}));
    // The limit is a day before the clock's time: 48 hours and 24 hours plus one second are too
    // old, one hour is not. All three are stored, so the old ones will not turn up as new at the
    // next visit.
    rig.site.Serve("/rss/IBM", Rss("Wire", {{"Filed two days ago", "http://w/1", "w-1", now - 48 * 3600},
                                            {"An hour ago", "http://w/2", "w-2", now - 3600},
                                            {"Just over a day ago", "http://w/3", "w-3", now - 24 * 3600 - 1}}));
    ASSERT_TRUE(rig.RunPages(1));
    EXPECT_EQ(rig.journal.entries,
              (std::vector<std::string>{"custom IBM An hour ago", "sound Notify.wav", "main IBM An hour ago",
                                        "notify IBM An hour ago", "sound Down.wav"}));
    EXPECT_EQ(rig.NewsRows(), 3);
}

TEST(SectorThread, ConditionalRequestsAndNotModifiedAcrossARestart)
{
    CHeadlineRig rig;
    rig.core.clock.now = 1766052000;
    rig.AddSecurities("Technology", {"IBM"});
    ASSERT_TRUE(SaveHeadlineSources(rig.core.db, {kRss}));
    const std::string feed = Rss("Wire", {{"One story", "http://w/1", "w-1", rig.core.clock.now}});
    // The handler runs on the server's threads and the test reads asked from its own, so both take
    // this lock.
    std::mutex mutex;
    std::vector<std::string> asked; // If-None-Match / If-Modified-Since of each request
    rig.site.Handle("/rss/IBM", [&](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            asked.push_back(request.get_header_value("If-None-Match") + "/" +
                            request.get_header_value("If-Modified-Since"));
        }
        response.set_header("Last-Modified", "Wed, 17 Dec 2025 10:00:00 GMT");
        // The first request has no tag and gets the feed with its ETag; the later ones send the
        // tag back and get 304 without a body.
        if (request.get_header_value("If-None-Match") == "\"v1\"") {
            response.status = 304;
            return;
        }
        response.set_header("ETag", "\"v1\"");
        response.set_content(feed, "application/rss+xml");
    });
    auto requests = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return asked.size();
    };
    ASSERT_TRUE(rig.RunUntil(
        [&] { return requests() == 3 && !rig.journal.entries.empty() && !rig.Job().WaitingForTransfer(); }));
    EXPECT_EQ(rig.journal.entries, std::vector<std::string>{"main IBM One story"});
    EXPECT_EQ(rig.counters.pagesRead, 1); // a 304 brings no page
    EXPECT_EQ(rig.LogCount("Timeout"), 0);

    // A new job on the same database asks conditionally from its first request.
    rig.job.reset();
    // The tag and the date can only come from the database this time, since the job that received
    // them is gone.
    ASSERT_TRUE(rig.RunUntil([&] { return requests() == 4 && !rig.Job().WaitingForTransfer(); }));
    std::lock_guard<std::mutex> lock(mutex);
    // A lone "/" means that neither header was sent, as nothing was known about the feed yet.
    EXPECT_EQ(asked, (std::vector<std::string>{"/", "\"v1\"/Wed, 17 Dec 2025 10:00:00 GMT",
                                               "\"v1\"/Wed, 17 Dec 2025 10:00:00 GMT",
                                               "\"v1\"/Wed, 17 Dec 2025 10:00:00 GMT"}));
    EXPECT_EQ(rig.journal.entries, std::vector<std::string>{"main IBM One story"});
}

TEST(SectorThread, AHostThatAsksForAPauseIsWaitedForWithoutSpinning)
{
    CHeadlineRig rig;
    std::int64_t nowMs = 5000000;
    CPolitenessGate gate(
        rig.core.log, [&] { return nowMs; }, [] { return 0.0; });
    rig.context.gate = &gate;
    rig.core.clock.now = 1766052000;
    rig.AddSecurities("Technology", {"IBM", "MSFT"});
    ASSERT_TRUE(SaveHeadlineSources(rig.core.db, {kRss}));
    std::atomic<int> answers{0};
    rig.site.Handle("/rss/IBM", [&](const httplib::Request&, httplib::Response& response) {
        // Only the first answer asks for a pause. The 120 in Retry-After are seconds and come back
        // as 120000 from SleepMs, which counts in milliseconds; moving the clock by 60000 leaves
        // half of it.
        if (answers++ == 0) {
            response.status = 429;
            response.set_header("Retry-After", "120");
            return;
        }
        response.set_content(Rss("Wire", {{"After the pause", "http://w/1", "w-1", 1766052000}}),
                             "application/rss+xml");
    });
    rig.site.Serve("/rss/MSFT", Rss("Wire", {}));

    ASSERT_TRUE(rig.RunUntil([&] { return answers == 1 && !rig.Job().WaitingForTransfer(); }));
    // The host is paused: after the answer is taken, every request must wait and the job says until when.
    for (int i = 0; i < 1000; ++i) {
        rig.Step();
    }
    EXPECT_EQ(rig.site.Paths().size(), 1u);
    EXPECT_EQ(rig.Job().State(), 5);
    EXPECT_EQ(rig.Job().SleepMs(), 120000);
    // rfind with position 0 tests how the text begins; the time that ends it is not compared.
    EXPECT_EQ(rig.Job().WaitText().rfind("Waiting for 127.0.0.1 until ", 0), 0u) << rig.Job().WaitText();
    ASSERT_FALSE(rig.core.status.statusTexts.empty());
    EXPECT_EQ(rig.core.status.statusTexts.back(), rig.Job().WaitText());
    nowMs += 60000;
    EXPECT_EQ(rig.Job().SleepMs(), 60000);

    nowMs += 60000;
    EXPECT_EQ(rig.Job().SleepMs(), 0);
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.journal.entries.empty(); }));
    EXPECT_EQ(rig.journal.entries, std::vector<std::string>{"main IBM After the pause"});
    EXPECT_EQ(rig.Job().WaitText(), "");
    EXPECT_EQ(rig.core.status.statusTexts.back(), "");
    // The next two pages were asked for while this one was read.
    ASSERT_TRUE(rig.TransferSettled());
    // IBM had its turn with the 429 and is not asked again at once: MSFT comes next, and the IBM
    // story arrives when the round gets back to it.
    EXPECT_EQ(rig.site.Paths(),
              (std::vector<std::string>{"/rss/IBM", "/rss/MSFT", "/rss/IBM", "/rss/MSFT", "/rss/IBM"}));
}

TEST(SectorNames, CustomInAnyLetterCase)
{
    // The whole name has to match: one letter more or a leading space makes it an ordinary sector,
    // and so does an empty name.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Custom", true},   {"custom", true},   {"CUSTOM", true}, {"cUsToM", true},
        {"Customs", false}, {" Custom", false}, {"", false},      {"Technology", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCustomSector(c.first), c.second) << c.first;
    }
    EXPECT_TRUE(IsCustomSector(kSectorNames[kSectorCount - 1]));
}

} // namespace

// Into a file the store's own thread writes a page while the next ones are read; nothing is shown before its commit,
// and the rows come in page order with their alerts.
TEST(SectorThread, WithTheStoreOnItsThreadRowsAreShownInPageOrderOnceCommitted)
{
    if (OnPostgres()) {
        GTEST_SKIP() << "a file's store only";
    }
    CHeadlineRig rig;
    // Giving the context a store file moves the writing to a thread of its own; it has to be set
    // before the first step makes the job.
    rig.context.storeFile = rig.core.dbPath;
    rig.AddSecurities("Technology", {"IBM", "MSFT", "ORCL"});
    AddPhrase(rig.core.db, "Technology", "");
    rig.SetPage("ibm", QuotePage({At("One"), At("Two")}));
    rig.SetPage("msft", QuotePage({At("Three")}));
    rig.SetPage("orcl", QuotePage({At("Four"), At("Five")}));
    std::vector<int> committedRows;
    rig.journal.onEntry = [&](const std::string&) {
        committedRows.push_back(rig.core.db.Count({"SELECT COUNT(*) FROM NEWS", EConnection::Secondary}));
    };
    ASSERT_TRUE(rig.RunUntil([&] { return rig.journal.entries.size() == 15; }));
    std::vector<std::string> expected;
    for (const char* row : {"IBM One", "IBM Two", "MSFT Three", "ORCL Four", "ORCL Five"}) {
        expected.insert(expected.end(), {std::string("main ") + row, std::string("notify ") + row, "sound Down.wav"});
    }
    EXPECT_EQ(rig.journal.entries, expected);
    // The least number of committed rows each entry may see: 2 for the six entries of IBM, 3 once
    // MSFT has added one, 5 with the two of ORCL. More is allowed, because the store may have
    // written a later page by the time an earlier one is shown.
    const std::vector<int> pageRows = {2, 2, 2, 2, 2, 2, 3, 3, 3, 5, 5, 5, 5, 5, 5};
    for (std::size_t i = 0; i < committedRows.size(); ++i) {
        EXPECT_GE(committedRows[i], pageRows[i]) << rig.journal.entries[i];
    }
    // The next round finds every headline seen.
    const std::size_t asked = rig.Requests().size();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Requests().size() >= asked + 3; }));
    EXPECT_EQ(rig.journal.entries.size(), 15u);
    rig.job.reset(); // its store's thread ends with all it was given written
    EXPECT_EQ(rig.NewsRows(), 5);
    EXPECT_EQ(rig.core.db.Count({"SELECT COUNT(*) FROM History WHERE Alerted = 1", EConnection::Secondary}), 5);
    // Their search copies, made on the job's thread, find them by a word and by their symbol.
    CHistoryReader history(rig.core.db);
    // "three" is a word in one headline; "orcl" is in no headline and finds Four and Five by their
    // symbol.
    for (const auto& [query, rows] : std::vector<std::pair<std::string, int>>{{"three", 1}, {"orcl", 2}}) {
        CHistoryFilter filter;
        filter.query = query;
        EXPECT_EQ(history.Count(filter), rows) << query;
    }
    // The spaces on both sides hold the search to a whole word. "Five" is the entire headline, so
    // this matches only if FoldedText has a space before the first word and after the last.
    EXPECT_EQ(
        rig.core.db.Count({"SELECT COUNT(*) FROM History WHERE FoldedText LIKE '% five %'", EConnection::Secondary}),
        1);
}

TEST(SectorThread, WithTheStoreOnItsThreadAFailedInsertGivesUpOnlyItsOwnPage)
{
    if (OnPostgres()) {
        GTEST_SKIP() << "a file's store only";
    }
    CHeadlineRig rig;
    rig.context.storeFile = rig.core.dbPath;
    rig.AddSecurities("Technology", {"IBM", "MSFT"});
    rig.SetPage("ibm", QuotePage({At("One"), At("Two"), At("Three")}));
    rig.SetPage("msft", QuotePage({At("Four")}));
    ASSERT_TRUE(RefuseInserts(rig.core.db.Primary(), "NEWS", "url", LinkOf("Two")));
    // The IBM page stops at Two, with One stored, while the MSFT page goes through: a failure on
    // the store's thread is kept to the page it belongs to.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.journal.entries.size() == 2; }));
    const std::size_t asked = rig.Requests().size();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Requests().size() >= asked + 2; }));
    EXPECT_EQ(rig.journal.entries, (std::vector<std::string>{"main IBM One", "main MSFT Four"}));
    rig.job.reset();
    EXPECT_EQ(rig.NewsRows(), 2);
    // IBM is asked for again in later rounds, but such a visit ends at One, which is known by now,
    // so Two is not tried a second time and the log keeps its single line.
    EXPECT_EQ(rig.LogCount("refused"), 1);
}

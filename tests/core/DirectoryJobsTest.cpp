/*
 * Runs the sector, industry and security jobs against a local page server and checks the rows,
 * requests, status texts and messages that a run leaves. A test fills the tables and the server,
 * builds a job on the shared context and record tree, and steps it with Run or Resume until the
 * job code changes. The sector table gives the industry job its pages, and the industry table
 * gives the security job its own. Records gather in the tree first and reach the table at the end,
 * so many tests plant an old row that must either vanish or survive. Parameterized cases probe the
 * limits of the page scans.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "PageServer.h"
#include "core/app/JobCodes.h"
#include "core/directory/IndustryDirJob.h"
#include "core/directory/RecordTree.h"
#include "core/directory/SectorDirJob.h"
#include "core/directory/SecurityDirJob.h"
#include "core/web/PolitenessGate.h"

namespace {

using CRows = std::vector<std::vector<std::string>>;

std::string Fixture(const std::string& name)
{
    return ReadFile(std::string(TALLYVANE_FIXTURES) + "/directory/" + name);
}

// Googletest builds a new object of this class for each test, so the status texts, the server's
// request list and the record tree are not carried over. The jobs are locals of the tests and are
// destroyed before these members.
class DirectoryJobsTest : public ::testing::Test
{
protected:
    // Members are constructed before the body runs, so the server can already give its address.
    // The setting must be in place before a job starts, because the pages are asked of that host.
    DirectoryJobsTest() { f.settings.directoryHost = host.Host(); }

    // Presses the job's button and steps it, as the idle rule does, while its job code is current.
    // observe runs after every step.
    void Run(CDirectoryJob& job, int code, const std::function<void()>& observe = {})
    {
        job.Start();
        Resume(job, code, observe);
    }
    // Steps the job until it gives up its job code or until becomes true. Run calls it right after
    // Start; tests that pause a run call it again to go on from the state where the job stopped.
    void Resume(CDirectoryJob& job, int code, const std::function<void()>& observe = {},
                const std::function<bool()>& until = {})
    {
        // The loop ends when the job itself changes this code, as a finished run does by leaving
        // kJobNone. Setting it here also makes a paused job current again after another one ran.
        f.jobs.code = code;
        for (long steps = 0; f.jobs.code == code; ++steps) {
            // The limit turns a run that never ends into a failure. ASSERT leaves only this
            // helper, so the calling test still goes on to its own checks.
            ASSERT_LT(steps, 50000000L) << "the run does not end";
            // The condition is tested before a step, so it sees exactly what the last step left,
            // and the job code stays current on return.
            if (until && until()) {
                return;
            }
            // A step during a transfer has nothing to do but look again, so the short sleep gives
            // the server time and keeps the wait from using up the step limit.
            if (job.WaitingForTransfer()) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            job.Step();
            if (observe) {
                observe();
            }
        }
    }

    // These readers don't sort, so an expected list must match the order in which the statement
    // gives the rows as well as their contents.
    CRows Sectors() { return f.db.ReadRows(Sql::kSectorsForList, {}, {1, 2}, {256, 256}); }
    CRows Industries() { return f.db.ReadRows(Sql::kIndustriesForList, {}, {1, 2, 3}, {256, 256, 256}); }
    CRows Securities() { return f.db.ReadRows(Sql::kSecuritiesForList, {}, {1, 2, 3, 4}, {1024, 1024, 1024, 1024}); }
    void AddSector(const std::string& name, const std::string& path)
    {
        ASSERT_TRUE(f.db.Execute(Sql::kSectorInsert, {name, path}));
    }
    void AddIndustry(const std::string& sector, const std::string& name, const std::string& path)
    {
        ASSERT_TRUE(f.db.Execute(Sql::kIndustryInsert, {sector, name, path}));
    }
    void AddSecurity(const std::string& sector, const std::string& industry, const std::string& name,
                     const std::string& symbol)
    {
        ASSERT_TRUE(f.db.Execute(Sql::kSecurityInsert, {sector, industry, name, symbol}));
    }
    // A run is over only when the job's own state, the shared job code and the transfer all say
    // so. A job left with a state other than 0 would refuse the next Start.
    void ExpectIdle(const CDirectoryJob& job)
    {
        EXPECT_EQ(job.State(), 0);
        EXPECT_EQ(f.jobs.code, kJobNone);
        EXPECT_FALSE(job.WaitingForTransfer());
    }
    // Exactly one message is allowed, so a failed run must not repeat it on later steps. The
    // ASSERT also keeps the index below from reading an empty list.
    void ExpectServerNotAvailable()
    {
        ASSERT_EQ(f.prompter.messages.size(), 1u);
        EXPECT_EQ(f.prompter.messages[0].first, "Server not available. Please try again later.");
        EXPECT_EQ(f.prompter.messages[0].second, EPromptIcon::Information);
    }

    CCoreFixture f;
    // The directory host: the pages a test gives it, "404 Not Found" for any other path.
    CPageServer host;
    // Every job in a test is given this same tree. That is why one run can empty the records of
    // another that is paused, which the last tests rely on.
    CRecordTree records;
};

// The order fits records compared as text with '|' between the fields. "Technology" comes before
// "Tech" because the fifth characters are 'n' and '|', and 'n' is the smaller. The two
// "Conglomerates" rows differ only in their path and are both kept.
const CRows kFixtureSectors = {{"Basic Materials", "1conameu.html"},
                               {"Conglomerates", "2alt.html"},
                               {"Conglomerates", "2conameu.html"},
                               {"Consumer Goods", "3conameu.html"},
                               {"Investors' Choice", "10conameu.html"},
                               {"Technology", "8conameu.html"},
                               {"Tech", "8conameu.html"}};

// ---- sector job

TEST_F(DirectoryJobsTest, SectorJobReplacesTheSectorsWithThoseOfTheIndexPage)
{
    // This row is not on the page, so its absence below shows that the job replaces the table
    // rather than adding to it.
    AddSector("Old Sector", "old.html");
    host.Serve("/p/sectors.html", Fixture("sectors.html"));
    CSectorDirJob job(f.context, records);
    Run(job, kJobSectorDirectory);

    // One row per distinct record, in record order; a line feed in a name became a space.
    EXPECT_EQ(Sectors(), kFixtureSectors);
    EXPECT_EQ(f.status.statusTexts, (std::vector<std::string>{"Gathering Sectors", "7 Sectors Found"}));
    EXPECT_EQ(host.Paths(), std::vector<std::string>{"/p/sectors.html"});
    EXPECT_TRUE(f.prompter.messages.empty());
    ExpectIdle(job);
}

TEST_F(DirectoryJobsTest, SectorJobWithNoLinkBetweenTheMarkersEmptiesTheTable)
{
    AddSector("Old Sector", "old.html");
    // Both markers are here with no link between them. This counts as a page read to its end with
    // no entries, so the old row goes; without the start marker the table would be kept.
    host.Serve("/p/sectors.html", "<html>Price to Free Cash Flow (mrq)</b>\n<p>Copyright 2006 Yahoo! Inc.</p>");
    CSectorDirJob job(f.context, records);
    Run(job, kJobSectorDirectory);
    EXPECT_TRUE(Sectors().empty());
    EXPECT_EQ(f.status.statusTexts.back(), "0 Sectors Found");
    ExpectIdle(job);
}

// One page and the rows it must give. The sector suite uses rows of two columns and the security
// suite rows of four.
struct CPageCase
{
    const char* name;
    std::string page;
    CRows rows;
};

// Googletest prints parameters through this operator. Without it a failing case would be shown as
// the raw bytes of the struct instead of its name.
std::ostream& operator<<(std::ostream& out, const CPageCase& c)
{
    return out << c.name;
}

// Joins the fixture to the case table, so each case runs with its own server and record tree.
class SectorPageTest : public DirectoryJobsTest, public ::testing::WithParamInterface<CPageCase>
{
};

TEST_P(SectorPageTest, TakesTheLinksTheScanReaches)
{
    host.Serve("/p/sectors.html", GetParam().page);
    CSectorDirJob job(f.context, records);
    Run(job, kJobSectorDirectory);
    EXPECT_EQ(Sectors(), GetParam().rows);
    // The count in the status must equal the rows saved. No case has duplicates or refused rows,
    // so the size of the expected list serves for both.
    EXPECT_EQ(f.status.statusTexts.back(), std::to_string(GetParam().rows.size()) + " Sectors Found");
    ExpectIdle(job);
}

// The text stops right at the marker's last character, so whatever a case adds next is at position
// one of the scan.
const std::string kStart = "<b>Price to Free Cash Flow (mrq)";
// The opening "<a " is left out on purpose: each case puts its own characters in front and so
// decides the position of "href=".
const std::string kLink = "href=a.html><font size=-1>Alpha</font></a>";
// The end marker "Yahoo! Inc." stands behind other text here, so this ending is recognized even
// when it follows the start marker directly.
const std::string kEnd = "<p>Copyright 2006 Yahoo! Inc.</p>";
const CRows kAlpha = {{"Alpha", "a.html"}};

// In LinkAtThirdCharacter the text after the marker is "<ahref=", so 'h' is the third character
// and the link counts; with "<href=" it is the second and is passed over. EndAtFirstCharacter has
// the end marker where the scan does not look yet, so the link after it is still read; one blank
// in front moves it to the second place and the page ends before the link. In CarriageReturns
// "Cr\r\nLf" first loses its carriage return, then its line feed becomes a space.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectorPageTest,
    ::testing::Values(
        // Counting from the first character after the start marker, a link is taken from the third on.
        CPageCase{"LinkAtFirstCharacter", kStart + kLink + kEnd, {}},
        CPageCase{"LinkAtSecondCharacter", kStart + "<" + kLink + kEnd, {}},
        CPageCase{"LinkAtThirdCharacter", kStart + "<a" + kLink + kEnd, kAlpha},
        // and the end marker from the second on.
        CPageCase{"EndAtFirstCharacter", kStart + "Yahoo! Inc. <a " + kLink + kEnd, kAlpha},
        CPageCase{"EndAtSecondCharacter", kStart + " Yahoo! Inc. <a " + kLink + kEnd, {}},
        // A page that ends without the end marker is taken as ended.
        CPageCase{"NoEndMarker", kStart + " <a " + kLink, kAlpha},
        // An entry cut off by the end of the page is not taken.
        CPageCase{"NoNameMarker", kStart + " <a " + kLink + "<a href=b.html><font>Beta</font>", kAlpha},
        CPageCase{"NoEndOfName", kStart + " <a " + kLink + "<a href=b.html><font size=-1>Beta", kAlpha},
        CPageCase{"NoEndOfPath", kStart + " <a " + kLink + "<a href=b.html", kAlpha},
        // Texts longer than their fields are cut at the field.
        CPageCase{"LongNameAndPath",
                  kStart + " <a href=" + std::string(40, 'p') + "><font size=-1>" + std::string(40, 'N') + "</font>" +
                      kEnd,
                  {{std::string(31, 'N'), std::string(31, 'p')}}},
        // Names are taken as they stand.
        CPageCase{"EntitiesAndSpaces",
                  kStart + " <a href=m.html><font size=-1> M&amp;A </font>" + kEnd,
                  {{" M&amp;A ", "m.html"}}},
        // The field separator inside a name becomes '/', so the record keeps its two fields.
        CPageCase{"SeparatorInName",
                  kStart + " <a href=p.html><font size=-1>Pipe | Line</font>" + kEnd,
                  {{"Pipe / Line", "p.html"}}},
        // Carriage returns are dropped as the page is read.
        CPageCase{"CarriageReturns",
                  kStart + "\r\n<a href=c.html>\r\n<font size=-1>Cr\r\nLf</font>" + kEnd,
                  {{"Cr Lf", "c.html"}}}),
    [](const ::testing::TestParamInfo<CPageCase>& info) { return std::string(info.param.name); });

TEST_F(DirectoryJobsTest, SectorJobKeepsTheTableForAPageWithoutTheStartMarker)
{
    AddSector("Old Sector", "old.html");
    // The page has a link and the end marker but no start marker, so the job treats it as the
    // wrong page: it saves nothing and writes no count.
    host.Serve("/p/sectors.html", "<html><a href=x.html><font size=-1>X</font></a> Yahoo! Inc.</html>");
    CSectorDirJob job(f.context, records);
    Run(job, kJobSectorDirectory);
    EXPECT_EQ(Sectors(), (CRows{{"Old Sector", "old.html"}}));
    EXPECT_EQ(f.status.statusTexts, std::vector<std::string>{"Gathering Sectors"});
    ExpectIdle(job);
}

TEST_F(DirectoryJobsTest, SectorJobWhoseFetchFailsKeepsTheTableAndEnds)
{
    AddSector("Old Sector", "old.html");
    // Nothing was served, so the host answers 404 and the fetch fails.
    CSectorDirJob job(f.context, records);
    Run(job, kJobSectorDirectory);
    EXPECT_EQ(Sectors(), (CRows{{"Old Sector", "old.html"}}));
    ExpectServerNotAvailable();
    ExpectIdle(job);
    // And it starts again.
    EXPECT_TRUE(job.Start());
}

TEST_F(DirectoryJobsTest, SectorJobOnAHostThatRefusesEndsInOneStepAfterTheMessage)
{
    // Replaces the address set by the fixture's constructor and must come before the job runs.
    f.settings.directoryHost = CPageServer::ClosedHost();
    AddSector("Old Sector", "old.html");
    CSectorDirJob job(f.context, records);
    Run(job, kJobSectorDirectory);
    EXPECT_EQ(Sectors(), (CRows{{"Old Sector", "old.html"}}));
    ExpectServerNotAvailable();
    ExpectIdle(job);
    // The user sees the same message as after a 404; here the log must also hold a "Timeout "
    // entry.
    EXPECT_NE(f.LogText().find("Timeout "), std::string::npos);
}

TEST_F(DirectoryJobsTest, PressingStartDuringARunChangesNothing)
{
    host.Serve("/p/sectors.html", Fixture("sectors.html"));
    CSectorDirJob job(f.context, records);
    ASSERT_TRUE(job.Start());
    // Stops the run in the middle, as soon as the first record is in the tree and before anything
    // is saved.
    Resume(job, kJobSectorDirectory, {}, [&] { return !records.IsEmpty(); });
    ASSERT_EQ(job.State(), 6);
    // Start returns false for a run already under way. Had it begun again, "Gathering Sectors"
    // would appear twice in the texts checked below.
    EXPECT_FALSE(job.Start());
    EXPECT_EQ(job.State(), 6);
    Resume(job, kJobSectorDirectory);
    EXPECT_EQ(Sectors(), kFixtureSectors);
    EXPECT_EQ(f.status.statusTexts, (std::vector<std::string>{"Gathering Sectors", "7 Sectors Found"}));
}

TEST_F(DirectoryJobsTest, ARowThatCannotBeInsertedIsNotCounted)
{
    // The refusal hits the name "Tech" alone; "Technology" is still inserted. Seven records less
    // one refused insert give the six of the status text.
    ASSERT_TRUE(RefuseInserts(f.primary, "MarketGuideSectors", "Sector", "Tech"));
    host.Serve("/p/sectors.html", Fixture("sectors.html"));
    CSectorDirJob job(f.context, records);
    Run(job, kJobSectorDirectory);
    CRows expected = kFixtureSectors;
    // "Tech" is the last of the expected rows, so dropping the last one is enough.
    expected.pop_back();
    EXPECT_EQ(Sectors(), expected);
    EXPECT_EQ(f.status.statusTexts.back(), "6 Sectors Found");
}

// ---- industry job

const CRows kFixtureIndustries = {{"Basic Materials", "Agricultural Chemicals", "110conameu.html"},
                                  {"Basic Materials", "Aluminum", "112conameu.html"},
                                  {"Basic Materials", "Shared Holdings", "130conameu.html"},
                                  {"Technology", "Application Software", "810conameu.html"},
                                  {"Technology", "O'Reilly Services", "815conameu.html"},
                                  {"Technology", "Shared Holdings", "130conameu.html"}};

TEST_F(DirectoryJobsTest, IndustryJobVisitsEverySectorPage)
{
    // The sectors are added out of alphabetical order. The requests follow the order of insertion,
    // while the rows come back with Basic Materials first. "Shared Holdings" has one path under
    // two sectors and stays as two rows, because the sector is part of the record.
    AddSector("Technology", "8conameu.html");
    AddSector("Utilities", "9conameu.html");
    AddSector("Basic Materials", "1conameu.html");
    AddIndustry("Old", "Old Industry", "old.html");
    host.Serve("/p/8conameu.html", Fixture("industries_tech.html"));
    host.Serve("/p/9conameu.html", Fixture("industries_unlisted.html"));
    host.Serve("/p/1conameu.html", Fixture("industries_basic.html"));
    CIndustryDirJob job(f.context, records);
    Run(job, kJobIndustryDirectory);

    // The end marker ends one page, not the run; a page without the start marker gives nothing.
    EXPECT_EQ(Industries(), kFixtureIndustries);
    EXPECT_EQ(host.Paths(), (std::vector<std::string>{"/p/8conameu.html", "/p/9conameu.html", "/p/1conameu.html"}));
    EXPECT_EQ(f.status.statusTexts, (std::vector<std::string>{"Gathering Industries", "6 Industries Found"}));
    EXPECT_TRUE(f.prompter.messages.empty());
    ExpectIdle(job);
}

TEST_F(DirectoryJobsTest, IndustryJobWaitsForTheGateBetweenPages)
{
    AddSector("Technology", "8conameu.html");
    AddSector("Utilities", "9conameu.html");
    host.Serve("/p/8conameu.html", Fixture("industries_tech.html"));
    host.Serve("/p/9conameu.html", Fixture("industries_unlisted.html"));
    // The test owns the clock, so no real time has to pass; the gate reads it through the
    // reference each time it asks.
    std::int64_t nowMs = 1000000;
    CGateRules rules;
    rules.loopbackHostIntervalMs = 1000;
    // The second function always returns 0.0, so the result is repeatable and the expected wait is
    // exactly the 1000 ms set above. The gate is declared before the job and so outlives it.
    CPolitenessGate gate(
        f.log, [&] { return nowMs; }, [] { return 0.0; }, rules);
    f.context.gate = &gate;
    CIndustryDirJob job(f.context, records);
    job.Start();
    // Stops when the first page has been requested and the job reports a wait, which is the moment
    // between two pages.
    Resume(job, kJobIndustryDirectory, {}, [&] { return host.Paths().size() == 1 && job.SleepMs() > 0; });

    // The next page waits for the host's interval, without a request and with the wait said to the idle driver.
    for (int i = 0; i < 1000; ++i) {
        job.Step();
    }
    EXPECT_EQ(host.Paths().size(), 1u);
    EXPECT_EQ(job.SleepMs(), 1000);
    // Moving the clock by the full interval brings the wait from 1000 to 0. Resume does not move
    // this clock, so without this line the run would wait until it hits the step limit.
    nowMs += 1000;
    EXPECT_EQ(job.SleepMs(), 0);
    Resume(job, kJobIndustryDirectory);
    EXPECT_EQ(host.Paths(), (std::vector<std::string>{"/p/8conameu.html", "/p/9conameu.html"}));
    ExpectIdle(job);
}

TEST_F(DirectoryJobsTest, IndustryJobWithoutSectorsEmptiesTheTable)
{
    // With no sector there is no page to ask for. That is a complete run with zero records, not a
    // failure, so the old row is removed.
    AddIndustry("Old", "Old Industry", "old.html");
    CIndustryDirJob job(f.context, records);
    Run(job, kJobIndustryDirectory);
    EXPECT_TRUE(Industries().empty());
    EXPECT_TRUE(host.Paths().empty());
    EXPECT_EQ(f.status.statusTexts, (std::vector<std::string>{"Gathering Industries", "0 Industries Found"}));
    ExpectIdle(job);
}

struct CLinkCase
{
    const char* name;
    // The text from the start of the tag up to and including "href="; the test adds the path
    // behind it.
    std::string link;
    bool taken;
};

std::ostream& operator<<(std::ostream& out, const CLinkCase& c)
{
    return out << c.name;
}

class IndustryLinkTest : public DirectoryJobsTest, public ::testing::WithParamInterface<CLinkCase>
{
};

TEST_P(IndustryLinkTest, TakesOnlyALinkWithOneLineFeedBeforeHref)
{
    AddSector("Technology", "8conameu.html");
    // Apart from the link the page is the same in all cases. The cases that are taken prove that
    // the rest of the page is acceptable, so an empty table can only come from the link.
    host.Serve("/p/8conameu.html", "<b>Industries</b>\n<td bgcolor=ffffee>" + GetParam().link +
                                       "i.html><font size=-1>Software</font></a>\nYahoo! Inc.");
    CIndustryDirJob job(f.context, records);
    Run(job, kJobIndustryDirectory);
    const CRows expected = GetParam().taken ? CRows{{"Technology", "Software", "i.html"}} : CRows{};
    EXPECT_EQ(Industries(), expected);
}

// The scan wants "<a", one line feed and "href=" with nothing else between. "<a\r\nhref=" passes
// because the carriage return is already gone when the scan sees it, while an ordinary blank does
// not.
INSTANTIATE_TEST_SUITE_P(Cases, IndustryLinkTest,
                         ::testing::Values(CLinkCase{"OneLineFeed", "<a\nhref=", true},
                                           CLinkCase{"CarriageReturnAndLineFeed", "<a\r\nhref=", true},
                                           CLinkCase{"SameLine", "<a href=", false},
                                           CLinkCase{"TwoLineFeeds", "<a\n\nhref=", false},
                                           CLinkCase{"LineFeedAndSpace", "<a\n href=", false},
                                           CLinkCase{"Tab", "<a\thref=", false},
                                           CLinkCase{"Adjoining", "<ahref=", false}),
                         [](const ::testing::TestParamInfo<CLinkCase>& info) { return std::string(info.param.name); });

TEST_F(DirectoryJobsTest, IndustryJobWhoseFetchFailsMidRunKeepsTheTable)
{
    AddSector("Technology", "8conameu.html");
    // This page is not served. The first page has already given records by then, yet none may
    // reach the table, and the third page must not be requested.
    AddSector("Missing", "missing.html");
    AddSector("Basic Materials", "1conameu.html");
    AddIndustry("Old", "Old Industry", "old.html");
    host.Serve("/p/8conameu.html", Fixture("industries_tech.html"));
    host.Serve("/p/1conameu.html", Fixture("industries_basic.html"));
    CIndustryDirJob job(f.context, records);
    Run(job, kJobIndustryDirectory);
    EXPECT_EQ(Industries(), (CRows{{"Old", "Old Industry", "old.html"}}));
    EXPECT_EQ(host.Paths(), (std::vector<std::string>{"/p/8conameu.html", "/p/missing.html"}));
    EXPECT_EQ(f.status.statusTexts, std::vector<std::string>{"Gathering Industries"});
    ExpectServerNotAvailable();
    ExpectIdle(job);
}

TEST_F(DirectoryJobsTest, IndustryJobCutsLongTextsAtTheirFields)
{
    AddSector("Technology", "8conameu.html");
    host.Serve("/p/8conameu.html", "<b>Industries</b>\n<td bgcolor=ffffee><a\nhref=" + std::string(40, 'p') +
                                       "><font size=-1>" + std::string(80, 'N') + "</font></a>\nYahoo! Inc.");
    CIndustryDirJob job(f.context, records);
    Run(job, kJobIndustryDirectory);
    // Of 80 characters the name keeps 63, and of 40 the path keeps 31. A sector's name is shorter,
    // at 31.
    EXPECT_EQ(Industries(), (CRows{{"Technology", std::string(63, 'N'), std::string(31, 'p')}}));
}

// ---- security job

const CRows kFixtureSecurities = {{"Basic Materials", "Aluminum", "Alcoa Inc.", "AA"},
                                  {"Technology", "Application Software", "Abacus Systems Inc.", "ABCS"},
                                  {"Technology", "Application Software", "Line Feed Symbol Ltd.", "LF\nS"},
                                  {"Technology", "Application Software", "O'Malley Software Corp.", "OMSC"},
                                  {"Technology", "Shared Holdings", "Abacus Systems Inc.", "ABCS"}};

TEST_F(DirectoryJobsTest, SecurityJobVisitsEveryIndustryPage)
{
    AddIndustry("Technology", "Application Software", "810conameu.html");
    AddIndustry("Technology", "Shared Holdings", "130conameu.html");
    AddIndustry("Utilities", "Unlisted", "910conameu.html");
    AddIndustry("Basic Materials", "Aluminum", "112conameu.html");
    AddSecurity("Old", "Old Industry", "Old Co.", "OLD");
    host.Serve("/p/810conameu.html", Fixture("companies_software.html"));
    host.Serve("/p/130conameu.html", Fixture("companies_holdings.html"));
    host.Serve("/p/910conameu.html", Fixture("industries_unlisted.html"));
    host.Serve("/p/112conameu.html", Fixture("companies_aluminum.html"));
    CSecurityDirJob job(f.context, records);

    // Each symbol shows in the second pane as it is read, before the save.
    std::vector<std::string> shown;
    // The callback looks at the pane after each step and notes a symbol only when it changes, so
    // two equal symbols in a row would show up once.
    Run(job, kJobSecurityDirectory, [&] {
        auto pane = f.status.panes.find(1);
        if (pane != f.status.panes.end() && (shown.empty() || shown.back() != pane->second)) {
            // Only "Gathering Securities" may have been written so far; a second text would mean
            // the save was already done.
            EXPECT_EQ(f.status.statusTexts.size(), 1u) << pane->second;
            shown.push_back(pane->second);
        }
    });

    // Six symbols show but five rows are saved. ABCS comes twice for Application Software and is
    // one record there; under Shared Holdings it is a record of its own.
    EXPECT_EQ(shown, (std::vector<std::string>{"ABCS", "OMSC", "ABCS", "LF\nS", "ABCS", "AA"}));
    EXPECT_EQ(Securities(), kFixtureSecurities);
    EXPECT_EQ(f.status.statusTexts, (std::vector<std::string>{"Gathering Securities", "5 Securities Found"}));
    // The wait cursor is shown once and taken back. The failed run further down never shows it, so
    // it belongs to the save and not to the fetching.
    EXPECT_EQ(f.waitCursor.begun, 1);
    EXPECT_EQ(f.waitCursor.depth, 0);
    EXPECT_TRUE(f.prompter.messages.empty());
    ExpectIdle(job);
}

TEST_F(DirectoryJobsTest, SecurityJobWithoutIndustriesEmptiesTheTable)
{
    AddSecurity("Old", "Old Industry", "Old Co.", "OLD");
    CSecurityDirJob job(f.context, records);
    Run(job, kJobSecurityDirectory);
    EXPECT_TRUE(Securities().empty());
    EXPECT_EQ(f.status.statusTexts, (std::vector<std::string>{"Gathering Securities", "0 Securities Found"}));
    ExpectIdle(job);
}

class SecurityPageTest : public DirectoryJobsTest, public ::testing::WithParamInterface<CPageCase>
{
};

TEST_P(SecurityPageTest, TakesTheEntriesWithinTheLimit)
{
    // The one sector and industry here must match the ones that Company puts in the expected rows.
    AddIndustry("Technology", "Software", "810conameu.html");
    host.Serve("/p/810conameu.html", GetParam().page);
    CSecurityDirJob job(f.context, records);
    Run(job, kJobSecurityDirectory);
    EXPECT_EQ(Securities(), GetParam().rows);
    ExpectIdle(job);
}

// Builds a page with one entry. The name and the symbol each stand between a tag end and the next
// "<", and between is the text that sets the distance from one to the other.
std::string CompanyPage(const std::string& name, const std::string& between, const std::string& symbol)
{
    return "<b>Companies</b>\n<a href=\"c.html\">" + name + "</a>" + between + "<a href=\"/q?s=x\">" + symbol +
           "</a>\n<p>Copyright 2006 Yahoo! Inc.</p>";
}

CRows Company(const std::string& name, const std::string& symbol)
{
    return {{"Technology", "Software", name, symbol}};
}

// TagEndInTheLastPosition adds up to 4 + 482 + 15 = 501 characters before the tag end, which puts
// it at position 502; one more blank makes it 503 and the entry is lost. The length limit and the
// field size are separate: 501 letters pass the limit, then a name is cut to 63 and a symbol to
// 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecurityPageTest,
    ::testing::Values(
        CPageCase{"Plain", CompanyPage("Acme Corp.", " (", "ACME"), Company("Acme Corp.", "ACME")},
        // 501 characters before the "<" are still taken, cut to the field; 502 skip the entry.
        CPageCase{"Name501", CompanyPage(std::string(501, 'N'), " (", "ACME"), Company(std::string(63, 'N'), "ACME")},
        CPageCase{"Name502", CompanyPage(std::string(502, 'N'), " (", "ACME"), {}},
        // The next tag end is looked for in the 502 positions from the "<": here it starts at the 502nd
        // position ("</a>", the spaces, then 15 characters of the link), or one later.
        CPageCase{"TagEndInTheLastPosition", CompanyPage("Acme", std::string(482, ' '), "ACME"),
                  Company("Acme", "ACME")},
        CPageCase{"TagEndOnePositionLater", CompanyPage("Acme", std::string(483, ' '), "ACME"), {}},
        CPageCase{"Symbol501", CompanyPage("Acme", " (", std::string(501, 'S')), Company("Acme", std::string(15, 'S'))},
        CPageCase{"Symbol502", CompanyPage("Acme", " (", std::string(502, 'S')), {}},
        // A line feed in a name becomes a space; one in a symbol stays.
        CPageCase{"LineFeeds", CompanyPage("Acme\nCorp.", " (", "AC\nME"), Company("Acme Corp.", "AC\nME")},
        // The tag end must follow the examined position.
        CPageCase{"TagEndAtFirstCharacter", "<b>Companies\">Acme</a><a href=\"x\">ACME</a> Yahoo! Inc.", {}},
        CPageCase{"NoEndMarker", "<b>Companies</b> <a href=\"x\">Acme</a> <a href=\"y\">ACME</a>",
                  Company("Acme", "ACME")},
        CPageCase{"NoEndOfSymbol", "<b>Companies</b> <a href=\"x\">Acme</a> <a href=\"y\">ACME", {}},
        CPageCase{"NoSecondTagEnd", "<b>Companies</b> <a href=\"x\">Acme</a> ACME Yahoo! Inc.", {}},
        // A '|' in a company's name becomes '/': it would split the record and shift the symbol.
        CPageCase{"SeparatorInName", CompanyPage("Pipe | Name Corp", " (", "PIPE"),
                  Company("Pipe / Name Corp", "PIPE")},
        // An entry skipped for its over-long tag takes none of the next row's texts, and the next row stands.
        CPageCase{
            "SkippedEntryShiftsNothing",
            "<b>Companies</b>\n<tr><td><a href=\"f.html\">First Co</a> (<a href=\"/q?s=" + std::string(600, 'f') +
                "\">FRST</a>)</td></tr>\n<tr><td><a href=\"s.html\">Second Co</a> (<a href=\"/q?s=scnd\">SCND</a>)"
                "</td></tr>\n<tr><td><a href=\"" +
                std::string(600, 'n') + "\">" + std::string(600, 'N') +
                "</a> (<a href=\"/q?s=t\">LONG</a>)</td></tr>\n<tr><td><a href=\"t.html\">Third Co</a> "
                "(<a href=\"/q?s=thrd\">THRD</a>)</td></tr>\n<p>Copyright 2006 Yahoo! Inc.</p>",
            {{"Technology", "Software", "Second Co", "SCND"}, {"Technology", "Software", "Third Co", "THRD"}}}),
    [](const ::testing::TestParamInfo<CPageCase>& info) { return std::string(info.param.name); });

TEST_F(DirectoryJobsTest, SecurityJobWhoseFetchFailsMidRunKeepsTheTable)
{
    AddIndustry("Technology", "Application Software", "810conameu.html");
    AddIndustry("Technology", "Missing", "missing.html");
    AddSecurity("Old", "Old Industry", "Old Co.", "OLD");
    host.Serve("/p/810conameu.html", Fixture("companies_software.html"));
    CSecurityDirJob job(f.context, records);
    Run(job, kJobSecurityDirectory);
    EXPECT_EQ(Securities(), (CRows{{"Old", "Old Industry", "Old Co.", "OLD"}}));
    // The run failed before the save, so the wait cursor was never needed.
    EXPECT_EQ(f.waitCursor.begun, 0);
    ExpectServerNotAvailable();
    ExpectIdle(job);
}

// ---- runs that interrupt one another

TEST_F(DirectoryJobsTest, ARunPausedByAnotherJobResumesWhenItsButtonIsPressedAgain)
{
    host.Serve("/p/sectors.html", Fixture("sectors.html"));
    CSectorDirJob job(f.context, records);
    ASSERT_TRUE(job.Start());
    Resume(job, kJobSectorDirectory, {}, [&] { return !records.IsEmpty(); });
    const int paused = job.State();
    f.jobs.code = kJobHeadlines; // another job is current: this run is not stepped
    // False here means only that no new run was begun. The paused one keeps its state and goes on
    // from there.
    EXPECT_FALSE(job.Start());
    EXPECT_EQ(job.State(), paused);
    Resume(job, kJobSectorDirectory);
    EXPECT_EQ(Sectors(), kFixtureSectors);
    // A single request shows that the run went on with the page it already had.
    EXPECT_EQ(host.Paths().size(), 1u);
    ExpectIdle(job);
}

TEST_F(DirectoryJobsTest, ARunWhoseRecordsAnotherRunTookStartsOver)
{
    host.Serve("/p/sectors.html", Fixture("sectors.html"));
    AddSector("Technology", "8conameu.html");
    AddSector("Basic Materials", "1conameu.html");
    host.Serve("/p/8conameu.html", Fixture("industries_tech.html"));
    host.Serve("/p/1conameu.html", Fixture("industries_basic.html"));
    CSectorDirJob sectors(f.context, records);
    CIndustryDirJob industries(f.context, records);

    ASSERT_TRUE(sectors.Start());
    // The sector run now has records in the shared tree but has saved none of them.
    Resume(sectors, kJobSectorDirectory, {}, [&] { return !records.IsEmpty(); });
    // The industry run empties the shared set and fills it with its own records.
    Run(industries, kJobIndustryDirectory);
    EXPECT_EQ(Industries(), kFixtureIndustries);
    // The tree no longer holds this run's records. Going on would save another job's records as
    // sectors, so the run begins again with its own page.
    Resume(sectors, kJobSectorDirectory);

    EXPECT_EQ(Sectors(), kFixtureSectors);
    EXPECT_EQ(host.Paths().front(), "/p/sectors.html");
    // The sector page is both the first and the last request, which shows it was fetched a second
    // time after the industry pages.
    EXPECT_EQ(host.Paths().back(), "/p/sectors.html");
    ExpectIdle(sectors);
}

} // namespace

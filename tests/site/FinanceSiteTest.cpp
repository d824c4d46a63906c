// The site is checked through the program's eyes: each page is read with the scan the program's jobs
// perform on it (markers, offsets, end conditions), and what the scan finds must be what the API says.
#include "FinanceSite.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace {

// One row that a scan took from a directory page. The tests pair rows with the API's lists by
// index, so the order on the page counts as well as the content.
struct CEntry
{
    std::string name;
    std::string link; // path, or symbol for companies
};

// The two flags let a test tell a page without its start marker from one that ran out before its
// end marker; an empty list of entries alone would not show which.
struct CScan
{
    std::vector<CEntry> entries;
    bool started = false;
    bool ended = false; // end marker reached
};

// The bound comes first because compare throws when pos lies beyond the end. At pos == page.size()
// the rest is empty, so any non-empty text gives false.
bool At(const std::string& page, size_t pos, const std::string& text)
{
    return pos <= page.size() && page.compare(pos, text.size(), text) == 0;
}

// Copies up to stop; a line feed becomes a space when asked. Leaves pos on stop.
std::string CopyUntil(const std::string& page, size_t& pos, char stop, bool feedToSpace)
{
    // When stop never comes, the rest of the page is returned and pos ends at page.size(), from
    // where the callers' next find gives npos or their loop ends.
    std::string out;
    for (; pos < page.size() && page[pos] != stop; ++pos)
        out += feedToSpace && page[pos] == '\n' ? ' ' : page[pos];
    return out;
}

// The sector and industry jobs: start marker, then one position per step with the end marker at p and
// the link marker at p + 1; path to ">", then past "size=-1" and one character, name to "<".
CScan ScanLinks(const std::string& page, const std::string& startMarker, size_t skip, const std::string& linkMarker)
{
    CScan scan;
    const size_t start = page.find(startMarker);
    if (start == std::string::npos)
        return scan;
    scan.started = true;
    // Both callers pass a skip one greater than the length of their start marker: "Cash Flow
    // (mrq)" has 15 characters and skip is 16. The scan thus begins one character after the
    // marker.
    for (size_t cursor = start + skip; cursor < page.size();) {
        // p is the position under test and cursor is already p + 1, so each continue moves on by
        // exactly one character. After an entry the scan resumes on the "<" that ended its name.
        const size_t p = cursor++;
        // The end marker is tested before the link marker, so links behind it are not collected.
        if (At(page, p, "Yahoo! Inc.")) {
            scan.ended = true;
            break;
        }
        if (!At(page, cursor, linkMarker))
            continue;
        cursor += linkMarker.size();
        CEntry entry;
        entry.link = CopyUntil(page, cursor, '>', false);
        cursor = page.find("size=-1", cursor);
        // A link with no "size=-1" behind it is dropped unfinished, and ended stays false, which
        // the tests notice.
        if (cursor == std::string::npos)
            break;
        // Seven characters of "size=-1" and one more. From "href=s1.html><font size=-1>Energy<",
        // with "href=" as marker, the link is "s1.html" and the name "Energy". At the very end of
        // a page cursor may pass the size by one, which CopyUntil and the loop condition both
        // tolerate.
        cursor += 8;
        // A name may be broken over two lines on the page: "Basic", a line feed and "Materials"
        // are read as "Basic Materials".
        entry.name = CopyUntil(page, cursor, '<', true);
        scan.entries.push_back(entry);
    }
    return scan;
}

// The security job: "<b>Companies", then at p + 1 a tag end "\">", the name to "<", the next tag end,
// the symbol to "<"; 501 characters at most for each.
CScan ScanCompanies(const std::string& page)
{
    CScan scan;
    const size_t start = page.find("<b>Companies");
    if (start == std::string::npos)
        return scan;
    scan.started = true;
    // 13 is the 12 characters of the marker and one more, the same rule as the skip in ScanLinks.
    for (size_t cursor = start + 13; cursor < page.size();) {
        const size_t p = cursor++;
        if (At(page, p, "Yahoo! Inc.")) {
            scan.ended = true;
            break;
        }
        // Any tag that ends in a quoted attribute matches here, so the text after it is taken as a
        // company name. That is why a page must not have such tags between the marker and the list
        // other than the companies' own.
        if (!At(page, cursor, "\">"))
            continue;
        cursor += 2;
        CEntry entry;
        entry.name = CopyUntil(page, cursor, '<', true);
        // The search starts at the "<" that ended the name. In "\">Acme Corp</a> <a
        // href=\"/q?s=ACME\">ACME<" it passes the closing tag and stops behind the second address,
        // so the symbol read is "ACME".
        const size_t tagEnd = page.find("\">", cursor);
        // An oversized or unfinished row is skipped, not fatal: cursor still stands behind the
        // name and the scan goes on from there. The npos test must precede the subtraction, which
        // would otherwise give a meaningless distance.
        if (entry.name.size() > 501 || tagEnd == std::string::npos || tagEnd - cursor > 501)
            continue;
        cursor = tagEnd + 2;
        entry.link = CopyUntil(page, cursor, '<', false);
        scan.entries.push_back(entry);
    }
    return scan;
}

// The texts are kept as they stand on the page, apart from the quotes that ScanHeadlines leaves
// out of the headline.
struct CHeadlineScan
{
    std::string url, headline, source, time;
};

// The headline job: "Change Display [", "]", then per headline "href=" and one character, the URL to a
// double quote, two characters on, the headline to "<" without quotes, "<b>", the source to "<", "(",
// the time to ")". The first time without "am" or "pm" ends the page; it is the last element.
std::vector<CHeadlineScan> ScanHeadlines(const std::string& page, size_t* endOfScan = nullptr)
{
    std::vector<CHeadlineScan> found;
    // Links before the bracket belong to the rest of the page; starting behind it keeps them from
    // being read as headlines. Without the marker the result is empty and endOfScan is left
    // untouched.
    size_t pos = page.find("Change Display [");
    if (pos == std::string::npos || (pos = page.find(']', pos)) == std::string::npos)
        return found;
    while ((pos = page.find("href=", pos)) != std::string::npos) {
        CHeadlineScan h;
        // Five characters of "href=" and the opening quote.
        pos += 6;
        h.url = CopyUntil(page, pos, '"', false);
        // Steps over the closing quote of the address and the ">" of the tag.
        pos += 2;
        // Both kinds of quote are left out, so a headline like Bob's "big" day is read as Bobs big
        // day. The tests therefore compare it with scannedText and not with text.
        for (; pos < page.size() && page[pos] != '<'; ++pos)
            if (page[pos] != '\'' && page[pos] != '"')
                h.headline += page[pos];
        // A headline without its source or time is not added; the ones completed before it are
        // still returned.
        if ((pos = page.find("<b>", pos)) == std::string::npos)
            break;
        pos += 3;
        h.source = CopyUntil(page, pos, '<', false);
        if ((pos = page.find('(', pos)) == std::string::npos)
            break;
        ++pos;
        h.time = CopyUntil(page, pos, ')', false);
        found.push_back(h);
        // Updated for each headline kept, so in the end it holds the position of the ")" behind
        // the last time read.
        if (endOfScan)
            *endOfScan = pos;
        // Tested after the push, so the entry that ends the page is itself part of the result.
        if (h.time.find("am") == std::string::npos && h.time.find("pm") == std::string::npos)
            break;
    }
    return found;
}

// The same rule that ends the scan in ScanHeadlines: "10:32am" passes, "Mar 5" does not. The match
// is case-sensitive and may lie anywhere in the text.
bool HasTimeOfDay(const std::string& time)
{
    return time.find("am") != std::string::npos || time.find("pm") != std::string::npos;
}

// Each character is weighted with its position from 1, so order matters: "ab" gives 97 + 2 * 98 =
// 293, "ba" gives 98 + 2 * 97 = 292. Bytes above 127 count as negative. The sum is built in 64
// bits and cut to 32 only at the end.
std::int32_t NewsValue(const std::string& text)
{
    std::int64_t sum = 0;
    for (size_t i = 0; i < text.size(); ++i)
        sum += static_cast<std::int64_t>(i + 1) * static_cast<signed char>(text[i]);
    return static_cast<std::int32_t>(sum);
}

std::string Lower(std::string text)
{
    // The lambda takes an unsigned char because tolower is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// For pages that must exist. A failure is recorded without ending the test, since gtest's fatal
// assertions cannot be used in a function that returns a value; the empty string then makes the
// caller's scan find no start marker. A status of -1 in the message means that no answer came at
// all.
std::string Get(httplib::Client& client, const std::string& path)
{
    auto res = client.Get(path.c_str());
    if (!res || res->status != 200) {
        ADD_FAILURE() << path << " answered " << (res ? res->status : -1);
        return {};
    }
    return res->body;
}

// Gives each test its own running site and one client whose connection is kept open over the many
// page requests.
class FinanceSiteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_site.Start(0));
        // The client can be made only after Start, when the port is known. If Start fails, the
        // test body is skipped but TearDown still runs, with an empty m_client.
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_site.Port());
        m_client->set_keep_alive(true);
    }
    void TearDown() override
    {
        // The client goes first, so that its idle connection is closed before the server is told
        // to stop.
        m_client.reset();
        m_site.Stop();
    }

    // Seed 7, 300 companies and a headline period of 0. With that period no headline appears while
    // a test runs, so a page and the API can be compared although they are asked at different
    // moments.
    CFinanceSite m_site{CFinanceSiteOptions{7, 300, 0, true}};
    std::unique_ptr<httplib::Client> m_client;
};

// Walks down from the sector list to each sector's industries and each industry's companies,
// following the links found in the API and comparing every level with what the page yields.
TEST_F(FinanceSiteTest, DirectoryPagesYieldExactlyTheApiDirectoryToTheJobsScans)
{
    const std::vector<std::string> nine = {"Basic Materials", "Conglomerates", "Consumer Goods",
                                           "Financial",       "Healthcare",    "Industrial Goods",
                                           "Services",        "Technology",    "Utilities"};
    const CScan sectors = ScanLinks(Get(*m_client, "/p/sectors.html"), "Cash Flow (mrq)", 16, "href=");
    ASSERT_TRUE(sectors.started);
    EXPECT_TRUE(sectors.ended);
    ASSERT_EQ(sectors.entries.size(), nine.size());
    ASSERT_EQ(m_site.Sectors().size(), nine.size());

    // Declared outside the loops, so that a symbol used in two industries is found as well as one
    // listed twice on a page.
    std::set<std::string> symbols;
    size_t companiesSeen = 0;
    for (size_t s = 0; s < nine.size(); ++s) {
        const CSiteSector& sector = m_site.Sectors()[s];
        EXPECT_EQ(sectors.entries[s].name, nine[s]);
        EXPECT_EQ(sector.name, nine[s]);
        EXPECT_EQ(sectors.entries[s].link, sector.link);
        // Links on the pages are relative to "/p/"; path holds the complete form.
        EXPECT_EQ("/p/" + sector.link, sector.path);
        EXPECT_LE(sector.link.size(), 31u);

        // Pointers into the site's own list, in its order, so that index i here pairs with entry i
        // of the scan.
        std::vector<const CSiteIndustry*> industries;
        for (const auto& industry : m_site.Industries())
            if (industry.sector == sector.name)
                industries.push_back(&industry);
        // The link marker contains a line feed between "<a" and "href=". A page that wrote the tag
        // on one line would look right in a browser and yield no entries here.
        const CScan found = ScanLinks(Get(*m_client, "/p/" + sector.link), "<b>Industries<", 15, "ffffee><a\nhref=");
        ASSERT_TRUE(found.started) << sector.name;
        EXPECT_TRUE(found.ended) << sector.name;
        ASSERT_EQ(found.entries.size(), industries.size()) << sector.name;
        EXPECT_GE(industries.size(), 2u) << sector.name;

        for (size_t i = 0; i < industries.size(); ++i) {
            const CSiteIndustry& industry = *industries[i];
            EXPECT_EQ(found.entries[i].name, industry.name);
            EXPECT_EQ(found.entries[i].link, industry.link);
            EXPECT_LE(industry.name.size(), 63u);
            EXPECT_LE(industry.link.size(), 31u);

            std::vector<const CSiteCompany*> companies;
            // Both names are compared, so an industry name occurring in two sectors would not mix
            // their companies.
            for (const auto& company : m_site.Companies())
                if (company.sector == sector.name && company.industry == industry.name)
                    companies.push_back(&company);
            const CScan listed = ScanCompanies(Get(*m_client, "/p/" + industry.link));
            ASSERT_TRUE(listed.started) << industry.name;
            EXPECT_TRUE(listed.ended) << industry.name;
            ASSERT_EQ(listed.entries.size(), companies.size()) << industry.name;
            for (size_t c = 0; c < companies.size(); ++c) {
                EXPECT_EQ(listed.entries[c].name, companies[c]->name);
                EXPECT_EQ(listed.entries[c].link, companies[c]->symbol);
                EXPECT_LE(companies[c]->name.size(), 63u);
                const std::string& symbol = companies[c]->symbol;
                EXPECT_TRUE(symbol.size() >= 1 && symbol.size() <= 5 &&
                            std::all_of(symbol.begin(), symbol.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; }))
                    << symbol;
                EXPECT_TRUE(symbols.insert(symbol).second) << symbol << " twice";
            }
            companiesSeen += companies.size();
        }
    }
    // Catches a company whose sector or industry has no page: it would be in the API's list
    // without ever being reached by the walk.
    EXPECT_EQ(companiesSeen, m_site.Companies().size());
    EXPECT_EQ(m_site.Companies().size(), 300u);
}

// Checks the quote pages of a sample of companies against the API: the recent headlines, then the
// single entry that carries a date in place of a time of day.
TEST_F(FinanceSiteTest, QuotePageListsPublishedHeadlinesNewestFirstThenOneDatedEntry)
{
    const std::string host = "127.0.0.1:" + std::to_string(m_site.Port());
    // Collected over all sampled companies, since no single one has to have such a headline.
    // Without both kinds the removal of quotes in the scan would go untested.
    bool sawQuote = false, sawApostrophe = false;
    const auto& companies = m_site.Companies();
    // Indexes 0, 23, 46 and so on up to 299, which makes 14 of the 300 companies.
    for (size_t c = 0; c < companies.size(); c += 23) {
        const std::string symbol = companies[c].symbol;
        // Asked in lower case, while the article paths checked below must carry the symbol as the
        // directory spells it.
        const std::string page = Get(*m_client, "/q?s=" + Lower(symbol) + "&d=t");
        EXPECT_GE(page.size(), 3000u);
        EXPECT_LE(page.size(), 10000u);

        size_t end = 0;
        const auto found = ScanHeadlines(page, &end);
        const auto listed = m_site.Headlines(symbol);
        const auto dated = m_site.DatedHeadline(Lower(symbol));
        ASSERT_TRUE(dated.has_value());
        ASSERT_GE(listed.size(), 8u);
        ASSERT_LE(listed.size(), 12u);
        // One more than the listed headlines: the dated entry that ends the page.
        ASSERT_EQ(found.size(), listed.size() + 1) << symbol;
        // The job's end-of-page rule stops scanning 10 characters before the end of the text.
        EXPECT_GT(page.size() - end, 100u);

        std::set<std::int32_t> values;
        for (size_t i = 0; i < listed.size(); ++i) {
            const CSiteHeadline& h = listed[i];
            EXPECT_EQ(found[i].url, "http://" + host + h.path);
            EXPECT_EQ(h.path, "/a/" + symbol + "/" + std::to_string(h.number) + ".html");
            EXPECT_EQ(found[i].headline, h.scannedText);
            EXPECT_EQ(found[i].source, h.source);
            EXPECT_EQ(found[i].time, h.timeText);
            EXPECT_TRUE(HasTimeOfDay(h.timeText)) << h.timeText;
            if (i > 0) {
                // Numbers fall by exactly one with no gaps, while two neighbours may share a
                // publication time.
                EXPECT_EQ(h.number, listed[i - 1].number - 1);
                EXPECT_LE(h.published, listed[i - 1].published);
            }
            // Taken from the scanned text, without quotes, so two headlines that differ only in
            // quotes would count as a repeat.
            EXPECT_TRUE(values.insert(NewsValue(h.scannedText)).second) << "news value repeats: " << h.text;
            sawQuote = sawQuote || h.text.find('"') != std::string::npos;
            sawApostrophe = sawApostrophe || h.text.find('\'') != std::string::npos;
        }
        EXPECT_EQ(found.back().url, "http://" + host + dated->path);
        EXPECT_EQ(found.back().time, dated->timeText);
        EXPECT_FALSE(HasTimeOfDay(dated->timeText)) << dated->timeText;
        // The dated entry continues the numbering: with listed headlines 41 down to 32 it is
        // number 31.
        EXPECT_EQ(dated->number, listed.back().number - 1);
        // Numbering starts at 0, so a newest headline with number 41 means 42 published.
        EXPECT_EQ(m_site.PublishedCount(symbol), listed.front().number + 1);
    }
    EXPECT_TRUE(sawQuote);
    EXPECT_TRUE(sawApostrophe);

    // The article's title keeps the quotes that the scan of the quote page drops, hence text and
    // not scannedText.
    const CSiteHeadline newest = m_site.Headlines(companies[0].symbol).front();
    EXPECT_NE(Get(*m_client, newest.path).find("<title>" + newest.text + "</title>"), std::string::npos);
}

// Moves the site's clock by hand and checks that new headlines push the old ones down without
// changing them, on the page as in the API.
TEST(FinanceSite, NewHeadlinesAppearOnTopAsTheSiteClockAdvances)
{
    // A period far longer than the test, so that only AdvanceTime moves the headlines.
    const int period = 100000;
    CFinanceSite site({3, 40, period, true});
    ASSERT_TRUE(site.Start(0));
    httplib::Client client("127.0.0.1", site.Port());
    const std::string symbol = site.Companies()[5].symbol;
    const auto before = site.Headlines(symbol);
    // As numbers start at 0, the count is also the number of the next headline. Its article must
    // not be served before it is published.
    const int next = site.PublishedCount(symbol);
    EXPECT_EQ(client.Get(("/a/" + symbol + "/" + std::to_string(next) + ".html").c_str())->status, 404);

    // Three whole periods bring three headlines, so the former first one is now at index 3.
    site.AdvanceTime(std::chrono::seconds(3 * period));
    const auto after = site.Headlines(symbol);
    ASSERT_EQ(after.front().number, before.front().number + 3);
    EXPECT_EQ(after[3].path, before[0].path);
    EXPECT_EQ(after[3].text, before[0].text);
    EXPECT_GT(after.front().published, before.front().published);

    const auto found = ScanHeadlines(client.Get(("/q?s=" + symbol + "&d=t").c_str())->body);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].headline, after[0].scannedText);
    EXPECT_EQ(client.Get(("/a/" + symbol + "/" + std::to_string(next) + ".html").c_str())->status, 200);

    // Never started, since these calls need no server. The symbol of the other site is valid here
    // because seed and company count are the same.
    CFinanceSite frozen({3, 40, 0, true});
    const auto still = frozen.Headlines(symbol);
    frozen.AdvanceTime(std::chrono::seconds(3 * period));
    EXPECT_EQ(frozen.Headlines(symbol).front().number, still.front().number);
}

TEST_F(FinanceSiteTest, FixedPagesAndUnknownPaths)
{
    for (const char* path : {"//news_version.htm", "/news_version.htm"}) {
        auto res = m_client->Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, "Version 1.10");
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html");
    }
    EXPECT_NE(Get(*m_client, "/tallyvane/quickstart.htm").find("Quick Start"), std::string::npos);
    EXPECT_NE(Get(*m_client, "/").find("/p/sectors.html"), std::string::npos);

    // Several are near misses of real paths, such as ".htm" for ".html", so a loose match would
    // show. The client is called directly because the Get helper records a failure for a 404.
    for (const char* path : {"/nothing.html", "/p/s99.html", "/p/sectors.htm", "/a/NOSUCH/1.html", "/q/x"}) {
        auto res = m_client->Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        EXPECT_EQ(res->reason, "Not Found") << path;
    }

    // A symbol the site does not list: a page without headlines, and nothing after "]" to take as one.
    const std::string page = Get(*m_client, "/q?s=nosuch&d=t");
    // If the inner search fails, npos is passed on as the start and the outer search gives npos
    // too, so the assertion below covers both.
    const size_t bracket = page.find(']', page.find("Change Display ["));
    ASSERT_NE(bracket, std::string::npos);
    EXPECT_EQ(page.find("href=", bracket), std::string::npos);
    EXPECT_TRUE(ScanHeadlines(page).empty());
}

// Compares sites through the API for equal and different seeds, then serves a directory of 20,000
// companies to measure its largest pages.
TEST(FinanceSite, SameSeedSameSiteAndLargeDirectoriesFitTheJobsBuffers)
{
    CFinanceSite a({11, 300, 20, true}), b({11, 300, 20, true}), c({12, 300, 20, true});
    ASSERT_EQ(a.Companies().size(), b.Companies().size());
    for (size_t i = 0; i < a.Companies().size(); ++i) {
        EXPECT_EQ(a.Companies()[i].name, b.Companies()[i].name);
        EXPECT_EQ(a.Companies()[i].symbol, b.Companies()[i].symbol);
    }
    const std::string symbol = a.Companies()[0].symbol;
    EXPECT_EQ(a.Headlines(symbol).back().text, b.Headlines(symbol).back().text);
    // Two names are joined, so that one name shared by chance does not fail the test.
    EXPECT_NE(a.Companies()[0].name + a.Companies()[1].name, c.Companies()[0].name + c.Companies()[1].name);

    // The industry job reads a sector page into 100,000 bytes, the security job an industry page into
    // 1,000,000.
    CFinanceSite large({5, 20000, 20, true});
    ASSERT_TRUE(large.Start(0));
    httplib::Client client("127.0.0.1", large.Port());
    client.set_keep_alive(true);
    EXPECT_EQ(large.Companies().size(), 20000u);
    // Keyed by sector and industry together, as an industry name alone need not be unique.
    std::map<std::string, size_t> perIndustry;
    std::set<std::string> symbols;
    for (const auto& company : large.Companies()) {
        ++perIndustry[company.sector + "|" + company.industry];
        EXPECT_TRUE(symbols.insert(company.symbol).second) << company.symbol;
    }
    for (const auto& sector : large.Sectors()) {
        const std::string page = Get(client, sector.path);
        EXPECT_LT(page.size(), 100000u) << sector.name;
        EXPECT_EQ(ScanLinks(page, "<b>Industries<", 15, "ffffee><a\nhref=").entries.size(),
                  static_cast<size_t>(std::count_if(large.Industries().begin(), large.Industries().end(),
                                                    [&](const CSiteIndustry& i) { return i.sector == sector.name; })));
    }
    // Only the industry with the most companies is fetched, as the likeliest to outgrow the
    // buffer. The map is not empty here, so dereferencing the result is valid.
    const auto biggest = std::max_element(perIndustry.begin(), perIndustry.end(),
                                          [](const auto& x, const auto& y) { return x.second < y.second; });
    for (const auto& industry : large.Industries()) {
        if (industry.sector + "|" + industry.name != biggest->first)
            continue;
        const std::string page = Get(client, industry.path);
        EXPECT_LT(page.size(), 1000000u);
        EXPECT_EQ(ScanCompanies(page).entries.size(), biggest->second);
    }
}

} // namespace

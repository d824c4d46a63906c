/*
 * Turns directory entries, companies and headlines into finished HTML strings, with no state kept
 * between calls. Page supplies the head, the escaped title and kHeader, a builder adds its own
 * body, and most builders close the document with kFooter. The made-up figures come from a
 * CSiteRandom seeded with a hash of the site seed, a name and a salt, so they stay the same from
 * request to request, but adding, dropping or moving a draw changes the ones after it. Quotes,
 * line breaks and attribute order in the markup count, because scanners search these pages for
 * exact pieces of text.
 */
#include "SitePages.h"

#include "MarketDirectory.h"
#include "SiteRandom.h"

#include <cctype>
#include <cstdio>

namespace {

// Page puts this ahead of the body, so its links stand before the start markers of the directory
// and quote pages, and a scan that begins at a marker passes over them. A marker text added in
// here would be found too early.
const char* const kHeader = "<table width=100% cellpadding=2 cellspacing=0 border=0><tr>\n"
                            "<td><a href=/><font face=arial size=+1><b>Finance</b></font></a>"
                            " <font face=arial size=-1>market directory and headlines</font></td>\n"
                            "<td align=right><font face=arial size=-1><a href=/>Home</a> - "
                            "<a href=/p/sectors.html>Sectors</a> - <a href=/tallyvane/quickstart.htm>Help</a>"
                            "</font></td>\n</tr></table>\n<hr noshade size=1>\n";

// The end marker comes first in the footer, so that the footer's links follow it.
const char* const kFooter = "<hr noshade size=1>\n<p><font face=arial size=-1>Copyright &copy; 2006 Yahoo! Inc. All "
                            "rights reserved. All quotes, figures and headlines on this site are made-up "
                            "demonstration data.</font></p>\n<p><font face=arial size=-1><a href=/>Home</a> - "
                            "<a href=/tallyvane/quickstart.htm>Quick Start Guide</a></font></p>\n</body>\n</html>\n";

// Rounds to the given number of decimals and fills up with zeros: Fixed(12.5, 2) gives 12.50. A
// minus sign comes out by itself, a plus sign has to be added by the caller. The buffer holds 31
// characters and the terminator; snprintf cuts off a longer result.
std::string Fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Takes billions and switches to millions below one: 1.5 gives 1.50B and 0.25 gives 250.0M. The
// unit is chosen before rounding, so 0.99999 comes out as 1000.0M.
std::string Money(double billions)
{
    return billions >= 1.0 ? Fixed(billions, 2) + "B" : Fixed(billions * 1000.0, 1) + "M";
}

// Puts in the commas from right to left, so that an insertion does not shift the places still to
// come: 1234567 becomes 1234,567 and then 1,234,567. Stopping at zero keeps a comma from leading a
// number such as 123. Expects zero or more, as a minus sign would be counted like a digit.
std::string Grouped(long long value)
{
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string Lower(std::string text)
{
    // tolower is defined for unsigned char values and EOF, so a negative char has to be cast
    // first.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One right-aligned figure cell. The shaded form carries its own background, for tables such as
// SectorPage's whose rows have none; text goes in as markup, unescaped.
std::string Cell(const std::string& text, bool shaded)
{
    return std::string(shaded ? "<td bgcolor=ffffee align=right>" : "<td align=right>") + "<font face=arial size=-1>" +
           text + "</font></td>";
}

// In the order in which FigureCells writes its nine values; change both together. The last heading
// also ends with the start marker of the sector index, so it has to stay last: a column after it
// would fall inside the scanned part.
const char* const kFigureHeaders[] = {"1-Day Price Chg %",
                                      "Market Cap",
                                      "P/E",
                                      "ROE %",
                                      "Div. Yield %",
                                      "Long-Term Debt to Equity",
                                      "Price to Book",
                                      "Net Profit Margin (mrq)",
                                      "Price To Free Cash Flow (mrq)"};

std::string FigureHeaderCells()
{
    std::string row;
    for (const char* header : kFigureHeaders)
        row += std::string("<td align=right><font face=arial size=-1><b>") + header + "</b></font></td>\n";
    return row;
}

// One row of made-up figures, fixed by seed and name.
std::string FigureCells(std::uint64_t seed, const std::string& name, bool shaded, double capScale)
{
    // The salt keeps these draws apart from those QuotePage makes for the same symbol, so the two
    // pages' figures for a company need not agree. One draw per statement, in column order, fixes
    // which draw goes to which column.
    CSiteRandom rnd(CSiteRandom::Hash(seed, name, 0xF16));
    std::string row;
    const double change = rnd.Real(-3.0, 3.0);
    row += Cell(Fixed(change, 2), shaded);
    // capScale is in billions: 900 for a sector gives 180 to 1350, 90 for an industry gives 18 to
    // 135, and 4 for a company gives 0.8 to 6, where the low end shows as 800.0M.
    row += Cell(Money(rnd.Real(0.2, 1.5) * capScale), shaded);
    row += Cell(Fixed(rnd.Real(8.0, 45.0), 1), shaded);
    row += Cell(Fixed(rnd.Real(-5.0, 30.0), 2), shaded);
    row += Cell(Fixed(rnd.Real(0.0, 5.0), 2), shaded);
    row += Cell(Fixed(rnd.Real(0.0, 2.5), 3), shaded);
    row += Cell(Fixed(rnd.Real(0.5, 9.0), 2), shaded);
    row += Cell(Fixed(rnd.Real(-8.0, 25.0), 2), shaded);
    row += Cell(Fixed(rnd.Real(5.0, 80.0), 2), shaded);
    return row;
}

// Leaves the body and html elements open, so the caller has to append kFooter or bring its own
// closing tags. The title is escaped here, while body is taken as ready markup.
std::string Page(const std::string& title, const std::string& body)
{
    return "<html>\n<head>\n<title>" + SitePages::HtmlEscape(title) + "</title>\n</head>\n<body bgcolor=white>\n" +
           kHeader + body;
}

} // namespace

namespace SitePages {

// Works character by character on the input, so the ampersands it writes are not escaped again in
// the same pass: a<b&c becomes a&lt;b&amp;c. Quotation marks pass through unchanged.
std::string HtmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string SectorIndex(const CMarketDirectory& directory, std::uint64_t seed)
{
    std::string body = "<p><font face=arial size=-1><b>Sector List</b> - click a sector for its industries."
                       "</font></p>\n<table width=100% cellpadding=2 cellspacing=1 border=0>\n<tr bgcolor=dcdcdc>\n"
                       "<td><font face=arial size=-1><b>Sector</b></font></td>\n" +
                       FigureHeaderCells() + "</tr>\n";
    for (const auto& sector : directory.Sectors()) {
        // The name follows directly on the font tag inside the link, as the scanner expects. The
        // figure cells repeat that font tag but hold no link, so a scan from one href to the next
        // does not stop in them.
        body += "<tr bgcolor=ffffee>\n<td><a href=" + sector.link + "><font face=arial size=-1>" + sector.name +
                "</font></a></td>\n" + FigureCells(seed, sector.name, false, 900.0) + "\n</tr>\n";
    }
    body += "</table>\n";
    return Page("Finance - Sector List", body) + kFooter;
}

std::string SectorPage(const CMarketDirectory& directory, const CSiteSector& sector, std::uint64_t seed)
{
    // The link back to the sector list comes before the Industries heading, outside the scanned
    // part.
    std::string body = "<p><font face=arial size=-1><a href=sectors.html>Sectors</a> &gt; <b>" + sector.name +
                       "</b> - click an industry for its companies.</font></p>\n"
                       "<table width=100% cellpadding=2 cellspacing=1 border=0>\n<tr bgcolor=dcdcdc>\n"
                       "<td><font face=arial size=-1><b>Industries</b></font></td>\n" +
                       FigureHeaderCells() + "</tr>\n";
    for (const auto* industry : directory.IndustriesOf(sector.name)) {
        // The line break between the a and its href is part of the text the scanner looks for, so
        // it must not become a space. Shaded figure cells use the same colour, but there an align
        // attribute follows it, so they do not match.
        body += "<tr>\n<td bgcolor=ffffee><a\nhref=" + industry->link + "><font face=arial size=-1>" + industry->name +
                "</font></a></td>\n" + FigureCells(seed, industry->name, true, 90.0) + "\n</tr>\n";
    }
    body += "</table>\n";
    return Page("Finance - " + sector.name + " Industry List", body) + kFooter;
}

std::string IndustryPage(const CMarketDirectory& directory, const CSiteIndustry& industry, std::uint64_t seed)
{
    // Stays null when no sector has the industry's sector name; the trail at the top then links to
    // the sector list instead.
    const CSiteSector* sector = nullptr;
    for (const auto& s : directory.Sectors())
        if (s.name == industry.sector)
            sector = &s;
    std::string body = "<p><font face=arial size=-1><a href=sectors.html>Sectors</a> &gt; <a href=" +
                       (sector ? sector->link : std::string("sectors.html")) + ">" + industry.sector + "</a> &gt; <b>" +
                       industry.name +
                       "</b></font></p>\n<table width=100% cellpadding=2 cellspacing=1 border=0>\n"
                       "<tr bgcolor=dcdcdc>\n<td><font face=arial size=-1><b>Companies</b> (sorted by name)"
                       "</font></td>\n<td><font face=arial size=-1><b>Symbol</b></font></td>\n" +
                       FigureHeaderCells() + "</tr>\n";
    // Rows alternate, starting with a coloured one. The colour sits on the row here, which is why
    // FigureCells is called with its own shading off.
    bool shaded = true;
    for (const auto* company : directory.CompaniesOf(industry.sector, industry.name)) {
        const std::string lower = Lower(company->symbol);
        // Both links have quoted addresses on purpose: the closing quote and bracket mark where
        // the name and then the symbol begin. For a symbol ABC the first address ends in
        // s=abc&amp;d=t and the second in s=abc. The rest of the row has to stay free of quoted
        // attributes, or the scanner would take what follows one for a name or symbol.
        body += std::string(shaded ? "<tr bgcolor=ffffee>\n" : "<tr>\n") +
                "<td><font face=arial size=-1><a href=\"/q?s=" + lower + "&amp;d=t\">" + company->name +
                "</a></font></td>\n<td><font face=arial size=-1><a href=\"/q?s=" + lower + "\">" + company->symbol +
                "</a></font></td>\n" + FigureCells(seed, company->symbol, false, 4.0) + "\n</tr>\n";
        shaded = !shaded;
    }
    body += "</table>\n";
    return Page("Finance - " + industry.name + " Company List", body) + kFooter;
}

std::string QuotePage(const CSiteCompany& company, const CHeadlineFeed::CPageView& view, const std::string& host,
                      std::uint64_t seed, const std::string& scheme)
{
    CSiteRandom rnd(CSiteRandom::Hash(seed, company.symbol, 0x0DD));
    const std::string lower = Lower(company.symbol);
    // The other prices derive from this one. The change is at most 4 percent of it either way, so
    // prev stays above zero and can be divided by below.
    const double last = rnd.Real(3.0, 180.0);
    const double change = last * rnd.Real(-0.04, 0.04);
    const double prev = last - change;
    const long long volume = rnd.Range(20, 90000) * 100LL;
    // Derived from a drawn price-to-earnings ratio of 9 to 40, so that dividing last by eps in the
    // table gives that ratio back.
    const double eps = last / rnd.Real(9.0, 40.0);

    std::string body = "<table width=100% cellpadding=2 cellspacing=0 border=0>\n<tr><td colspan=4><font "
                       "face=arial><b>" +
                       company.name + " (" + company.symbol +
                       ")</b></font><br><font face=arial size=-1>Sector: " + company.sector +
                       " - Industry: " + company.industry + "</font></td></tr>\n";
    // Elements of a braced list are evaluated from left to right, so the draws in here keep a
    // fixed order. With last 100 and change 4, prev is 96, the day's range is 95.04 - 101.00, wide
    // enough for both prices, and the change reads +4.00 (4.17%), as the percentage is taken of
    // prev. The dividend is a fixed 1.5 percent of last, matching the text beside it. Market cap
    // is last times 0.01 to 2, in billions.
    const std::string rows[][4] = {
        {"Last Trade:", "<b>" + Fixed(last, 2) + "</b>",
         "Day's Range:", Fixed(std::min(last, prev) * 0.99, 2) + " - " + Fixed(std::max(last, prev) * 1.01, 2)},
        {"Trade Time:", "4:00pm ET", "52wk Range:", Fixed(last * 0.7, 2) + " - " + Fixed(last * 1.3, 2)},
        {"Change:",
         std::string(change >= 0 ? "<font color=green>+" : "<font color=red>") + Fixed(change, 2) + " (" +
             Fixed(change / prev * 100.0, 2) + "%)</font>",
         "Volume:", Grouped(volume)},
        {"Prev Close:", Fixed(prev, 2), "Avg Vol (3m):", Grouped(volume * rnd.Range(80, 120) / 100)},
        {"Open:", Fixed(prev * rnd.Real(0.99, 1.01), 2), "Market Cap:", Money(last * rnd.Real(0.01, 2.0))},
        {"Bid:", Fixed(last - 0.01, 2), "P/E (ttm):", Fixed(last / eps, 2)},
        {"Ask:", Fixed(last + 0.01, 2), "EPS (ttm):", Fixed(eps, 2)},
        {"1y Target Est:", Fixed(last * rnd.Real(0.9, 1.3), 2), "Div and Yield:", Fixed(last * 0.015, 2) + " (1.50%)"},
    };
    for (const auto& row : rows) {
        body += "<tr><td><font face=arial size=-1>" + row[0] + "</font></td><td><font face=arial size=-1>" + row[1] +
                "</font></td><td><font face=arial size=-1>" + row[2] + "</font></td><td><font face=arial size=-1>" +
                row[3] + "</font></td></tr>\n";
    }
    // The two display links stand inside the square brackets; headlines are looked for after the
    // closing one, so no other link may come between it and the list.
    body += "</table>\n<table width=100% cellpadding=2 cellspacing=0 border=0><tr>\n"
            "<td><font face=arial><b>Latest Headlines</b></font></td>\n"
            "<td align=right><font face=arial size=-1>Change Display [<a href=/q?s=" +
            lower + "&amp;d=t>Headlines Only</a> | <a href=/q?s=" + lower +
            "&amp;d=s>With Summaries</a>]</font></td>\n</tr></table>\n<ul>\n";
    // Writes link, text, bold source and time in the order the scanner reads them. The address is
    // absolute and quoted, built from the scheme and host passed in.
    auto entry = [&](const CSiteHeadline& headline) {
        return "<li><a href=\"" + scheme + "://" + host + headline.path + "\">" + headline.text +
               "</a><br>\n<font face=arial size=-1 color=#666666><b>" + headline.source + "</b> (" + headline.timeText +
               ")</font></li>\n";
    };
    for (const auto& headline : view.listed)
        body += entry(headline);
    // Goes after the listed ones, because its parenthesis holds a date without a time and it has
    // to be the last entry.
    body += entry(view.dated);
    // Unquoted, like the footer's links, so it does not look like one more headline with a quoted
    // address.
    body += "</ul>\n<p><font face=arial size=-1><a href=/q?s=" + lower +
            "&amp;d=t&amp;o=older>Older Headlines</a></font></p>\n";
    return Page(company.symbol + ": Headlines for " + company.name + " - Finance", body) + kFooter;
}

std::string UnknownQuotePage(const std::string& symbol)
{
    const std::string shown = HtmlEscape(symbol);
    std::string body = "<p><font face=arial size=-1>Change Display [Headlines Only | With Summaries]</font></p>\n"
                       "<p><font face=arial>There are no headlines for <b>" +
                       shown +
                       "</b>: the symbol is not listed here.</font></p>\n<hr noshade size=1>\n"
                       "<p><font face=arial size=-1>Copyright &copy; 2006 Yahoo! Inc. All rights reserved."
                       "</font></p>\n</body>\n</html>\n";
    return Page(shown + ": Headlines - Finance", body);
}

std::string ArticlePage(const CSiteCompany& company, const CSiteHeadline& headline, std::uint64_t seed)
{
    // Keyed by the article's path, so the choice of sentences belongs to the article and not to
    // its company.
    CSiteRandom rnd(CSiteRandom::Hash(seed, headline.path, 0xA27));
    const std::string name = HtmlEscape(company.name);
    const std::string lower = Lower(company.symbol);
    std::string body = "<p><font face=arial size=-1><a href=/q?s=" + lower + "&amp;d=t>" + company.symbol +
                       " Headlines</a></font></p>\n<h2>" + HtmlEscape(headline.text) +
                       "</h2>\n<p><font face=arial "
                       "size=-1><b>" +
                       HtmlEscape(headline.source) + "</b> - " + CHeadlineFeed::Byline(headline.published) +
                       "</font></p>\n";
    body += "<p>" + name + " (" + company.symbol + "), a company in the " + HtmlEscape(company.industry) +
            " industry of the " + company.sector + " sector, was in the news today. " +
            (rnd.Chance(50) ? "Analysts said the news was largely expected." : "The shares moved in early trading.") +
            "</p>\n<p>" +
            (rnd.Chance(50) ? "A spokesman for the company declined to comment further. "
                            : "The company will give more details on its next conference call. ") +
            "This article is made-up demonstration text.</p>\n";
    return Page(headline.text, body) + kFooter;
}

std::string FrontPage(const CMarketDirectory& directory)
{
    std::string body = "<h2>Finance</h2>\n<p>A small finance site serving a made-up market directory and "
                       "headlines.</p>\n<ul>\n<li><a href=/p/sectors.html>Sector List</a></li>\n";
    for (const auto& sector : directory.Sectors())
        body += "<li><a href=" + sector.path + ">" + sector.name + "</a></li>\n";
    body += "</ul>\n<p>Headlines, one company of each sector:</p>\n<ul>\n";
    // Takes the first company of each run with the same sector. This gives one per sector as long
    // as Companies() keeps a sector's companies together; a sector split into two runs would be
    // listed twice.
    std::string lastSector;
    for (const auto& company : directory.Companies()) {
        if (company.sector == lastSector)
            continue;
        lastSector = company.sector;
        body += "<li><a href=/q?s=" + Lower(company.symbol) + "&amp;d=t>" + company.symbol + "</a> " +
                HtmlEscape(company.name) + "</li>\n";
    }
    body += "</ul>\n<p><a href=/tallyvane/quickstart.htm>Tallyvane Quick Start Guide</a> - "
            "<a href=/news_version.htm>Current version</a></p>\n";
    return Page("Finance", body) + kFooter;
}

std::string QuickStartPage()
{
    // Ready markup, so special characters have to be written as entities. Adjacent literals join
    // with nothing between them, which is why pieces that break off in mid-sentence end with a
    // space.
    const std::string body =
        "<h2>Tallyvane Quick Start Guide</h2>\n"
        "<p>Tallyvane watches the news headlines published for the securities of one market sector, or of your "
        "own Custom list, and alerts you when a headline holds one of your notification phrases.</p>\n"
        "<ol>\n"
        "<li><b>Build the market directory.</b> On the button bar press <b>Sector</b>, wait for \"Sectors Found\" "
        "in the status bar, then <b>Industry</b>, then <b>Security</b>. Each step reads the directory pages of "
        "the finance site into the database. You only need to do this once, or when the directory changes.</li>\n"
        "<li><b>Choose a sector</b> in the sector box of the button bar, or choose <b>Custom</b> and add your own "
        "ticker symbols in the Custom dialog.</li>\n"
        "<li><b>Add notification phrases</b> in the Notification dialog, for example <i>merger</i>, "
        "<i>earnings</i>, <i>upgrade</i>, <i>lawsuit</i> or <i>dividend</i>. Set how often the alert sound "
        "repeats.</li>\n"
        "<li><b>Press Run.</b> Tallyvane visits the headline page of every security in turn, over and over. "
        "New headlines appear in the headline list; headlines with a phrase also appear in the Notify bar, "
        "and an alert sounds until you press its Clear List button.</li>\n"
        "<li><b>Click a symbol</b> in a headline row to read the article in a browser window.</li>\n"
        "<li><b>Press Stop</b> to pause. Run continues where it stopped.</li>\n"
        "</ol>\n"
        "<p>Use Help, Check For Update to see whether a newer version is available.</p>\n";
    return Page("Tallyvane Quick Start Guide", body) + kFooter;
}

std::string NotFoundPage(const std::string& path)
{
    // Does without Page and kFooter, so the answer carries no site links. The path is escaped so
    // that markup in it shows as text.
    return "<html>\n<head>\n<title>404 Not Found</title>\n</head>\n<body>\n<h1>Not Found</h1>\n<p>The page " +
           HtmlEscape(path) + " is not on this server.</p>\n</body>\n</html>\n";
}

} // namespace SitePages

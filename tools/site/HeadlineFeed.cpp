/*
 * Makes up the headlines of each symbol from the seed and decides by elapsed time which of them
 * are out. View, Find and PublishedCount take the lock, get the symbol's state from StateOf and
 * turn the elapsed milliseconds into a count; View and Find then build their headlines through
 * Make. With a given directory, the texts depend only on seed, symbol and number, so the order of
 * requests does not alter them. They are generated in number order, because each must differ in
 * news value from those before it. One mutex guards all the states, and the helpers that use a
 * state rely on the caller holding it.
 */
#include "HeadlineFeed.h"

#include "MarketDirectory.h"
#include "SiteRandom.h"

#include <algorithm>
#include <cstdio>

namespace {

// Headlines carry quotes and apostrophes on purpose (the scanner drops them) and words that make
// good notification phrases. None holds '<' or '&'.
const std::vector<std::string> kTemplates = {
    "{C} Reports {Q}-Quarter Earnings of {E} a Share",
    "{C} Beats Earnings Estimates; Shares Rise {P}%",
    "{C} Misses Earnings Forecast, Shares Slide",
    "{C} Agrees to Merger With {O}",
    "{C} and {O} Announce ${M} Million Merger",
    "{C} Upgraded to \"{R}\" at {F}",
    "{F} Downgrades {C} to \"{L}\"",
    "{F} Starts {C} at \"{R}\" on Growth Outlook",
    "{C} Raises Quarterly Dividend to {D} Cents",
    "{C} Declares Special Dividend of {D} Cents",
    "{C} Board Approves Dividend Increase",
    "Shareholders File Lawsuit Against {C}",
    "{C} Settles Patent Lawsuit With {O}",
    "{C} Faces Class-Action Lawsuit Over Disclosures",
    "{C}'s {X} Says Outlook Is \"Solid\"",
    "{C} Announces ${M} Million Share Buyback",
    "{C} to Acquire {O} for ${M} Million",
    "{C} Completes Acquisition of {O}'s {W} Unit",
    "{C} Names New {X}",
    "{C}'s {X} to Step Down",
    "{C} Cuts {Y} Forecast, Cites Weak Demand",
    "{C} Raises {Y} Earnings Guidance",
    "{C} Wins ${M} Million Contract",
    "{C} Shares Fall After Analyst Downgrade",
    "{C} Shares Jump {P}% on Takeover Talk",
    "{C} Earnings Preview: What to Expect",
    "{C} {Q}-Quarter Earnings Call Transcript",
    "{C} Board Approves 2-for-1 Stock Split",
    "Why {C}'s \"Turnaround\" Still Matters",
    "{C} Files Annual Report With SEC",
    "{C} Launches New {W} Line",
    "{C} to Present at {F} Investor Conference",
    "{C} Opens New {W} Plant",
    "{C} Recalls Some {W} Products",
    "{C} Unveils \"Next-Generation\" {W} Products",
    "{C} Prices ${M} Million Notes Offering",
    "{C} Reaches Supply Agreement With {O}",
    "{C} Says SEC Inquiry Has Ended",
    "Is {C} a \"Buy\" After Its Earnings Upgrade?",
    "{C} Director Buys {P},000 Shares",
    "{C} to Cut {P}% of Work Force",
    "{C} Reports Record Revenue for {Q} Quarter",
};

// Entries of this and the following lists are picked by seeded random numbers, so adding, removing
// or moving one changes the headlines that a given seed produces.
const std::vector<std::string> kFirms = {
    "Merrill Lynch", "Goldman Sachs", "Morgan Stanley", "Lehman Brothers", "Bear Stearns",  "Smith Barney",
    "UBS",           "Credit Suisse", "Piper Jaffray",  "A.G. Edwards",    "Raymond James", "Jefferies",
    "Deutsche Bank", "JP Morgan",     "Wachovia",       "Prudential"};
const std::vector<std::string> kQuarters = {"First", "Second", "Third", "Fourth"};
const std::vector<std::string> kRatings = {"Buy", "Outperform", "Overweight", "Strong Buy", "Accumulate"};
const std::vector<std::string> kLowRatings = {"Neutral", "Hold", "Underperform", "Sell", "Market Perform"};
const std::vector<std::string> kTitles = {"Chief Executive", "Chief Financial Officer", "President", "Chairman",
                                          "Chief Operating Officer"};
const std::vector<std::string> kWords = {"Software", "Consumer", "Retail",  "Medical",   "Wireless",
                                         "Energy",   "Services", "Storage", "Specialty", "Industrial"};
const std::vector<std::string> kSources = {
    "Reuters", "AP",    "Business Wire", "PR Newswire", "MarketWatch", "TheStreet.com", "Motley Fool",
    "Forbes",  "Zacks", "Briefing.com",  "Market Wire", "PrimeZone",   "Dow Jones",     "Investor's Business Daily"};

// Indexed by tm_wday, where 0 is Sunday, and the months by tm_mon, where 0 is January. Fixed
// tables keep the names English in any locale.
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Headlines kept in memory per symbol; older ones are made again on demand.
constexpr std::size_t kRecentKept = 256;

void ReplaceAll(std::string& text, const std::string& token, const std::string& value)
{
    // The search goes on behind the inserted value, so a value that contains the token itself is
    // not expanded again and cannot loop forever.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
}

std::string TimeOfDay(std::time_t when)
{
    std::tm parts{};
    localtime_r(&when, &parts);
    // Hours 0 and 12 both show as 12: 00:05 becomes "12:05am", 12:05 "12:05pm" and 13:05 "1:05pm".
    const int hour = parts.tm_hour % 12 == 0 ? 12 : parts.tm_hour % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d%s", hour, parts.tm_min, parts.tm_hour < 12 ? "am" : "pm");
    return text;
}

std::string DateOnly(std::time_t when)
{
    std::tm parts{};
    localtime_r(&when, &parts);
    char text[24];
    std::snprintf(text, sizeof text, "%s %s %d", kDays[parts.tm_wday], kMonths[parts.tm_mon], parts.tm_mday);
    return text;
}

} // namespace

// What is known of one symbol. The entries of recent are the newest ones made, numbered made -
// recent.size() to made - 1; values has one entry for each headline made, also for those whose
// text was dropped.
struct CHeadlineFeed::CSymbolState
{
    int initial = 0;       // headlines already out when the site starts
    int window = 0;        // headlines listed with a time of day
    long long phaseMs = 0; // staggers the symbols' new headlines
    // Indexed by headline number, so the oldest comes first.
    std::vector<std::time_t> initialTimes;
    std::vector<std::int32_t> values; // sorted news values of all headlines made so far
    // Also the number of the next headline to make.
    int made = 0;
    std::deque<std::pair<std::string, std::string>> recent; // text and source of the last ones made
};

// Negative intervals become 0, which means that no new headlines appear. The directory is held by
// reference and must outlive the feed.
CHeadlineFeed::CHeadlineFeed(const CMarketDirectory& directory, std::uint64_t seed, int headlineSeconds,
                             std::time_t startTime)
    : m_directory(directory), m_seed(seed), m_headlineSeconds(std::max(0, headlineSeconds)), m_startTime(startTime)
{
}

// Defined here because CSymbolState is complete only in this file, and deleting the states needs
// the full type.
CHeadlineFeed::~CHeadlineFeed() = default;

// Adds up each character times its position, counted from 1, so order matters: "AB" gives 65 + 2 *
// 66 = 197 and "BA" gives 66 + 2 * 65 = 196. Characters are taken as signed on every platform, so
// bytes from 0x80 up count as negative.
std::int32_t CHeadlineFeed::NewsValue(const std::string& text)
{
    std::uint32_t sum = 0; // unsigned to keep wrap-around defined; the result is the same bits
    std::uint32_t position = 1;
    for (char c : text)
        sum += position++ * static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    return static_cast<std::int32_t>(sum);
}

std::string CHeadlineFeed::WithoutQuotes(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != '\'' && c != '"')
            out += c;
    return out;
}

std::string CHeadlineFeed::Byline(std::time_t when)
{
    return DateOnly(when) + ", " + TimeOfDay(when);
}

CHeadlineFeed::CSymbolState& CHeadlineFeed::StateOf(const CSiteCompany& company)
{
    // A new symbol gets an empty slot here, filled below on first use. The order of the random
    // draws is part of the result: one more draw in between would change everything after it.
    auto& slot = m_states[company.symbol];
    if (slot)
        return *slot;
    slot = std::make_unique<CSymbolState>();
    CSiteRandom rnd(CSiteRandom::Hash(m_seed, company.symbol, 0xC0FFEE));
    slot->window = rnd.Range(8, 12);
    // At least 3 headlines are older than the window, so the dated entry that View takes at count
    // - window - 1 always exists.
    slot->initial = slot->window + rnd.Range(3, 8);
    // Stays below one full period, so no symbol has a new headline at time 0, and different
    // symbols do not all publish at the same moment.
    slot->phaseMs = m_headlineSeconds > 0 ? rnd.Range(0, m_headlineSeconds * 1000 - 1) : 0;
    slot->initialTimes.resize(static_cast<std::size_t>(slot->initial));
    std::time_t when = m_startTime - rnd.Range(2, 40) * 60 - rnd.Range(0, 59);
    // Walks back from the newest initial headline, each at least 4 minutes older than the one
    // after it, so times rise with the number.
    for (int i = slot->initial - 1; i >= 0; --i) {
        slot->initialTimes[static_cast<std::size_t>(i)] = when;
        when -= rnd.Range(4, 150) * 60 + rnd.Range(0, 59);
    }
    return *slot;
}

// Makes the headlines still lacking, up to and including number; does nothing if that one was made
// before.
void CHeadlineFeed::GenerateThrough(CSymbolState& state, const CSiteCompany& company, int number)
{
    const auto& companies = m_directory.Companies();
    const std::string self = CMarketDirectory::ShortName(company.name);
    while (state.made <= number) {
        std::string text;
        std::string source;
        for (int attempt = 0;; ++attempt) {
            // Each attempt has its own seed, so a text does not depend on how many draws earlier
            // headlines took. Attempt 2 for headline 3 uses 3 * 64 + 2 = 194, and headline 4
            // starts at 256.
            CSiteRandom rnd(
                CSiteRandom::Hash(m_seed, company.symbol,
                                  static_cast<std::uint64_t>(state.made) * 64 + static_cast<std::uint64_t>(attempt)));
            text = rnd.Pick(kTemplates);
            std::string other = CMarketDirectory::ShortName(companies[rnd.Next() % companies.size()].name);
            // The pick may hit the company itself or one with the same short name; the prefix
            // keeps it from merging with itself.
            if (other == self)
                other = "Rival " + other;
            ReplaceAll(text, "{C}", self);
            ReplaceAll(text, "{O}", other);
            // The value is drawn even if the template lacks the token, so the later draws, the
            // source included, do not depend on which template was picked.
            ReplaceAll(text, "{F}", rnd.Pick(kFirms));
            ReplaceAll(text, "{Q}", rnd.Pick(kQuarters));
            ReplaceAll(text, "{E}", "$" + std::to_string(rnd.Range(0, 3)) + "." + std::to_string(rnd.Range(10, 99)));
            ReplaceAll(text, "{P}", std::to_string(rnd.Range(2, 40)));
            ReplaceAll(text, "{M}", std::to_string(rnd.Range(2, 95) * 10));
            ReplaceAll(text, "{D}", std::to_string(rnd.Range(3, 60)));
            ReplaceAll(text, "{Y}", std::to_string(rnd.Range(2005, 2007)));
            ReplaceAll(text, "{R}", rnd.Pick(kRatings));
            ReplaceAll(text, "{L}", rnd.Pick(kLowRatings));
            ReplaceAll(text, "{X}", rnd.Pick(kTitles));
            ReplaceAll(text, "{W}", rnd.Pick(kWords));
            // After 40 clashes, attempts 0 to 39, the text gets a numbered ending: attempt 40 adds
            // "(Update 1)", attempt 41 "(Update 2)".
            if (attempt >= 40)
                text += " (Update " + std::to_string(attempt - 39) + ")";
            // Cut before the news value is computed, so that the value belongs to the text that is
            // served.
            if (text.size() > 255)
                text.resize(255);
            source = rnd.Pick(kSources);
            // The program knows a headline by symbol and news value: two equal values would hide one of them.
            const std::int32_t value = NewsValue(WithoutQuotes(text));
            // One binary search both finds a clash and gives the place that keeps the list sorted.
            // On a clash nothing is stored and the next attempt begins.
            const auto at = std::lower_bound(state.values.begin(), state.values.end(), value);
            if (at == state.values.end() || *at != value) {
                state.values.insert(at, value);
                break;
            }
        }
        state.recent.emplace_back(std::move(text), std::move(source));
        // Only the text is dropped; its news value stays in values, so later headlines still avoid
        // it.
        if (state.recent.size() > kRecentKept)
            state.recent.pop_front();
        ++state.made;
    }
}

int CHeadlineFeed::Count(const CSymbolState& state, long long elapsedMs) const
{
    if (m_headlineSeconds <= 0)
        return state.initial;
    const long long periodMs = static_cast<long long>(m_headlineSeconds) * 1000;
    // With 15 initial headlines, a 20-second interval and a phase of 5000 ms, the count is 15 up
    // to 14,999 ms and 16 from 15,000 ms on. Negative times count as 0.
    return state.initial + static_cast<int>((std::max(0LL, elapsedMs) + state.phaseMs) / periodMs);
}

std::time_t CHeadlineFeed::PublishedAt(const CSymbolState& state, int number) const
{
    if (number < state.initial)
        return state.initialTimes[static_cast<std::size_t>(number)];
    const long long periodMs = static_cast<long long>(m_headlineSeconds) * 1000;
    // The reverse of Count: in the same example, headline 15 is dated (1 * 20000 - 5000) / 1000 =
    // 15 seconds after the start. Without an interval this is not reached, since Count then stays
    // at initial.
    return m_startTime + static_cast<std::time_t>(((number - state.initial + 1) * periodMs - state.phaseMs) / 1000);
}

CSiteHeadline CHeadlineFeed::Make(CSymbolState& state, const CSiteCompany& company, int number)
{
    GenerateThrough(state, company, number);
    // The number of the first entry in recent. With 300 made and 256 kept it is 44, so headline 50
    // is at index 6.
    const int oldestKept = state.made - static_cast<int>(state.recent.size());
    std::pair<std::string, std::string> entry;
    if (number >= oldestKept) {
        entry = state.recent[static_cast<std::size_t>(number - oldestKept)];
    } else {
        // Made again from the start: the sequence depends only on seed and symbol.
        CSymbolState replay;
        // GenerateThrough uses only made, values and recent, so an otherwise blank state will do.
        // It stops right after number, which makes the wanted entry the last one. The real state
        // is left alone, and the cost grows with the number.
        GenerateThrough(replay, company, number);
        entry = replay.recent.back();
    }
    CSiteHeadline headline;
    headline.symbol = company.symbol;
    headline.number = number;
    headline.text = entry.first;
    headline.scannedText = WithoutQuotes(entry.first);
    headline.source = entry.second;
    headline.published = PublishedAt(state, number);
    headline.timeText = TimeOfDay(headline.published);
    headline.path = "/a/" + company.symbol + "/" + std::to_string(number) + ".html";
    return headline;
}

// Lists the newest first. With a count of 16 and a window of 10, listed holds headlines 15 down to
// 6, and dated is headline 5.
CHeadlineFeed::CPageView CHeadlineFeed::View(const CSiteCompany& company, long long elapsedMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& state = StateOf(company);
    const int count = Count(state, elapsedMs);
    CPageView view;
    // The first pass asks for the newest number and so generates whatever is still lacking; the
    // others are then found in recent, which is far longer than any window.
    for (int n = count - 1; n >= count - state.window; --n)
        view.listed.push_back(Make(state, company, n));
    view.dated = Make(state, company, count - state.window - 1);
    // Replaces the time of day set by Make, because this entry shows a date only.
    view.dated.timeText = DateOnly(view.dated.published);
    return view;
}

std::optional<CSiteHeadline> CHeadlineFeed::Find(const CSiteCompany& company, int number, long long elapsedMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& state = StateOf(company);
    // A number not yet due is treated like one that does not exist. Without this test Make would
    // generate ahead of the clock and hand out an unpublished headline.
    if (number < 0 || number >= Count(state, elapsedMs))
        return std::nullopt;
    return Make(state, company, number);
}

int CHeadlineFeed::PublishedCount(const CSiteCompany& company, long long elapsedMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Needs only the symbol's state and the clock, so no text is generated.
    return Count(StateOf(company), elapsedMs);
}

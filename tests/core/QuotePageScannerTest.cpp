/*
 * Feeds quote pages, one from a fixture and the rest built from strings, through the headline
 * scanner and compares the items found, flattened to text lines. A page is read whole by
 * ScanQuotePage, one character at a time by Step, or in batches by Scan, and a recorded run of
 * Step calls is the reference for the batches. Built pages mostly begin with kHead, which holds
 * the display switch the scanner must find before it takes anything. Those that expect their last
 * entry to be taken end in 40 spaces, because an entry too close to the end is dropped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/headlines/QuotePageScanner.h"

namespace {

// Neither of these two links may turn up as a headline: one stands before the display switch and
// the other inside it.
const std::string kHead = "<p><a href=\"/q?s=x\">Summary</a></p>Change Display [<a href=\"/q?s=x\">S</a> | H]\n<ul>\n";

// The parts go in as given, without escaping, so a test can pass quotes, a zero byte or overlong
// text.
std::string Entry(const std::string& link, const std::string& headline, const std::string& provider,
                  const std::string& time)
{
    return "<li><a href=\"" + link + "\">" + headline + "</a> <b>" + provider + "</b> (" + time + ")</li>\n";
}

// headline|provider|time|link, with "!" in front when the item has no time of day.
std::vector<std::string> Lines(const CScanResult& result)
{
    std::vector<std::string> lines;
    for (const CHeadlineItem& item : result.items) {
        lines.push_back((item.hasTimeOfDay ? "" : "!") + item.headline + "|" + item.provider + "|" + item.timeText +
                        "|" + item.link);
        // Items from a quote page have no id of their own. Checking it here covers each test that
        // compares lines.
        EXPECT_TRUE(item.itemId.empty());
    }
    return lines;
}

TEST(QuotePageScanner, TakesTodaysHeadlinesInPageOrder)
{
    EXPECT_EQ(Lines(ScanQuotePage(ReadFile(TALLYVANE_FIXTURES "/quotes/ibm.html"))),
              (std::vector<std::string>{
                  "IBM wins $2 billion cloud contract|Reuters|Tue 2:41pm|http://biz.example/news/ibm-cloud.html",
                  "IBMs new chip doubles speed|AP|Tue 10:02am|http://biz.example/news/ibm-chip.html",
                  "!IBM third-quarter profit tops views|Business Wire|Mon Oct 16|http://biz.example/news/ibm-q3.html",
              }));
}

TEST(QuotePageScanner, EdgesOfThePage)
{
    const std::string one = Entry("http://n/1", "One", "AP", "9:05am");
    const std::string padding(40, ' ');
    struct CCase
    {
        const char* name;
        std::string page;
        std::vector<std::string> lines;
    };
    // The expected cuts are 255 characters for the headline, 63 for provider and time, and 4095
    // for the link. The link of 9 + 300 = 309 characters therefore stays whole, while the time of
    // 6 + 70 = 76 loses its last 13. A dated entry is itself taken and then ends the scan, so
    // "One" after it is missing.
    const std::vector<CCase> cases = {
        {"no display switch: nothing", "<a href=\"http://n/1\">One</a> <b>AP</b> (9:05am)" + padding, {}},
        {"an empty page", "", {}},
        {"the last headline ends within ten counted characters: not taken",
         kHead + "<li><a href=\"http://n/1\">One</a> <b>AP</b> (9:05am)</li>",
         {}},
        {"with room after it: taken", kHead + one + padding, {"One|AP|9:05am|http://n/1"}},
        {"after the dated entry nothing more",
         kHead + Entry("http://n/1", "Old", "AP", "Mar 3") + one + padding,
         {"!Old|AP|Mar 3|http://n/1"}},
        {"fields cut at their capacities, a link of 300 characters kept whole",
         kHead +
             Entry("http://n/" + std::string(300, 'u'), std::string(300, 'h'), std::string(70, 's'),
                   "1:00pm" + std::string(70, 't')) +
             padding,
         {std::string(255, 'h') + "|" + std::string(63, 's') + "|" + ("1:00pm" + std::string(70, 't')).substr(0, 63) +
          "|" + "http://n/" + std::string(300, 'u')}},
        {"a link cut at its capacity",
         kHead + Entry("http://n/" + std::string(5000, 'u'), "One", "AP", "1:00pm") + padding,
         {"One|AP|1:00pm|" + ("http://n/" + std::string(5000, 'u')).substr(0, 4095)}},
        {"a page cut inside a headline", kHead + "<li><a href=\"http://n/1\">One that never e", {}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lines(ScanQuotePage(c.page)), c.lines);
    }
}

TEST(QuotePageScanner, StepsOneCharacterAtATimeThroughNumberedStates)
{
    const std::string page = kHead + Entry("http://n/1", "One", "AP", "9:05am") + std::string(40, ' ');
    CQuotePageScanner scanner;
    scanner.Start(page.c_str(), static_cast<int>(page.size()));
    EXPECT_EQ(scanner.State(), EQuoteScan::FindDisplay);
    int steps = 0;
    bool sawHeadlineState = false;
    EQuoteStep step = EQuoteStep::Scanning;
    while ((step = scanner.Step()) == EQuoteStep::Scanning) {
        // The state is read after each step and the flag stays set, because the scanner has left
        // TakeHeadline again by the time the item is ready.
        sawHeadlineState = sawHeadlineState || scanner.State() == EQuoteScan::TakeHeadline;
        ++steps;
    }
    ASSERT_EQ(step, EQuoteStep::Item);
    EXPECT_TRUE(sawHeadlineState);
    EXPECT_EQ(scanner.Item().headline, "One");
    // The scanner is already looking for the next link when it hands over an item, so the caller
    // goes on by calling Step again. The item must be read before that.
    EXPECT_EQ(scanner.State(), EQuoteScan::FindLink);
    // With one character a step, no item can come before all of kHead has been read.
    EXPECT_GT(steps, static_cast<int>(kHead.size()));
    while ((step = scanner.Step()) == EQuoteStep::Scanning) {
    }
    EXPECT_EQ(step, EQuoteStep::PageEnd);
    // The end is lasting: further calls keep answering PageEnd.
    EXPECT_EQ(scanner.Step(), EQuoteStep::PageEnd);
}

// What each Step returned, the state after it and the item it found, up to the page's end.
struct CTrace
{
    // The three lists grow together, one entry a step, so one index reads all of them. A step that
    // found no item has an empty string in items.
    std::vector<EQuoteStep> steps;
    std::vector<EQuoteScan> states;
    std::vector<std::string> items;
};

std::string ItemLine(const CQuotePageScanner& scanner)
{
    // Wraps the current item in a result of its own to reuse the format of Lines. It is meant for
    // the moment after a step that returned Item.
    return Lines(CScanResult{{scanner.Item()}, {}}).front();
}

CTrace StepByStep(const std::string& page)
{
    CTrace trace;
    CQuotePageScanner scanner;
    scanner.Start(page.c_str(), static_cast<int>(page.size()));
    // Starting from Scanning makes the loop take at least one step, so even an empty page leaves a
    // trace. The closing PageEnd is recorded too.
    EQuoteStep step = EQuoteStep::Scanning;
    while (step != EQuoteStep::PageEnd) {
        step = scanner.Step();
        trace.steps.push_back(step);
        trace.states.push_back(scanner.State());
        trace.items.push_back(step == EQuoteStep::Item ? ItemLine(scanner) : "");
    }
    return trace;
}

} // namespace

TEST(QuotePageScanner, ScanTakesTheStepsOfAsManyStepCalls)
{
    const std::string padding(40, ' ');
    // Besides whole pages, these end inside a link, a headline, a provider and a time, so the end
    // is met in different states. The text with the zero byte needs its length of 11 spelled out,
    // since a plain literal would stop at the zero.
    const std::vector<std::string> pages = {
        ReadFile(TALLYVANE_FIXTURES "/quotes/ibm.html"),
        "",
        "short",
        kHead + Entry("http://n/1", "One", "AP", "9:05am") + padding,
        kHead + "<li><a href=\"http://n/1\">One</a> <b>AP</b> (9:05am)</li>",
        kHead + Entry("http://n/1", "It's \"quoted\"", "AP", "9:05am") + Entry("http://n/2", "Old", "AP", "Mar 3"),
        kHead +
            Entry("http://n/" + std::string(5000, 'u'), std::string(300, 'h'), std::string(70, 's'),
                  "1:00pm" + std::string(70, 't')) +
            padding,
        kHead + Entry("http://n/1", std::string("zero\0inside", 11), "AP", "9:05am") + padding,
        kHead + "<li><a href=\"http://n/1\">One that never e",
        kHead + "<li><a href=\"http://n/1",
        kHead + "<li><a href=\"http://n/1\">One</a> <b>AP",
        kHead + "<li><a href=\"http://n/1\">One</a> <b>AP</b> (9:05",
        "Change Display [",
    };
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const CTrace expected = StepByStep(pages[p]);
        // A budget of 1 must behave just like Step, while 100000 is more than the characters of
        // any page built here.
        for (int budget : {1, 2, 7, 64, 100000}) {
            SCOPED_TRACE("page " + std::to_string(p) + ", " + std::to_string(budget) + " steps a call");
            CQuotePageScanner scanner;
            scanner.Start(pages[p].c_str(), static_cast<int>(pages[p].size()));
            std::size_t at = 0; // steps taken so far
            while (at < expected.steps.size()) {
                const EQuoteStep step = scanner.Scan(budget);
                std::size_t last = at;
                // Finds the step at which this call should have stopped: the last one of its
                // budget, or an earlier one that was not plain scanning. With a budget of 7, at 0
                // and an item at step 4, last stops at 4 and the next call starts at 5. Steps left
                // over from the budget are not carried on past an item.
                while (last + 1 < at + budget && last + 1 < expected.steps.size() &&
                       expected.steps[last] == EQuoteStep::Scanning) {
                    ++last;
                }
                // When the budget runs out first, the expected result is Scanning, and the state
                // must be the one that single steps had reached.
                ASSERT_EQ(step, expected.steps[last]) << "step " << last;
                ASSERT_EQ(scanner.State(), expected.states[last]) << "step " << last;
                if (step == EQuoteStep::Item) {
                    ASSERT_EQ(ItemLine(scanner), expected.items[last]);
                }
                at = last + 1;
            }
            // After the end of the page the budget no longer matters.
            EXPECT_EQ(scanner.Scan(budget), EQuoteStep::PageEnd);
        }
    }
}

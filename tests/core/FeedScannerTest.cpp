// The feed scanners on fixtures in the shapes of real feeds, and the edge cases as a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/headlines/FeedScanner.h"
#include "core/util/DateText.h"

namespace {

// Thu Dec 12 2024, 3:00pm in New York.
const std::int64_t kNow = SecondsFromCivil(2024, 12, 12, 20, 0, 0);

std::string Fixture(const std::string& name)
{
    return ReadFile(std::string(TALLYVANE_FIXTURES) + "/feeds/" + name);
}

// The text fields of one headline, in windows-1252 bytes. An empty link means the item has none
// that may be opened, and an empty time means it has no date.
struct CExpected
{
    std::string headline;
    std::string link;
    std::string provider;
    std::string itemId;
    // Times are in New York: an item of the same day as kNow shows the time of day, an earlier one
    // the month and day.
    std::string timeText;
};

void ExpectItems(const CScanResult& result, const std::vector<CExpected>& expected)
{
    // A wrong count ends the helper here, before the loop could index past the shorter list, and
    // prints the scan's own error as the likely cause.
    ASSERT_EQ(result.items.size(), expected.size()) << result.error;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Adds the item's index to each failure message inside the loop.
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(result.items[i].headline, expected[i].headline);
        EXPECT_EQ(result.items[i].link, expected[i].link);
        EXPECT_EQ(result.items[i].provider, expected[i].provider);
        EXPECT_EQ(result.items[i].itemId, expected[i].itemId);
        EXPECT_EQ(result.items[i].timeText, expected[i].timeText);
    }
}

} // namespace

TEST(FeedScanner, FinanceRssWithPermaLinkFalseGuids)
{
    const std::string body = Fixture("finance-rss.xml");
    const CScanResult result = ScanRss(body, "https://feeds.finance.example.com/rss/2.0/headline?s=IBM", kNow);
    EXPECT_EQ(result.error, "");
    const std::string provider = "Example Finance: IBM News"; // the channel title comes after the items
    const std::string first = "https://finance.example.com/news/ibm-red-hat-shares-rise-144500123.html?.tsrc=rss";
    // Bytes such as \x97 and \x93 are the windows-1252 dash and quote. The third item has no guid,
    // so its link serves as its id. In the last headline the '?' stands for a character that
    // windows-1252 lacks.
    ExpectItems(result, {{"IBM & Red Hat: shares rise \x97 \x93quietly\x94", first, provider,
                          "a1f3c0e2-9d7b-3c55-8f0e-1b2d3e4f5a60", "9:45am"},
                         {"Analysts: IBM could beat & \"outperform\"",
                          "https://finance.example.com/news/ibm-analysts-130000456.html?.tsrc=rss", provider,
                          "b7c8d9e0-1111-3c55-8f0e-1b2d3e4f5a61", "Dec 11"},
                         {"IBM keeps its dividend", "https://finance.example.com/news/ibm-no-guid.html", provider,
                          "https://finance.example.com/news/ibm-no-guid.html", "Dec 11"},
                         // A duplicate stays: the job decides what was seen.
                         {"IBM & Red Hat: shares rise \x97 \x93quietly\x94", first, provider,
                          "a1f3c0e2-9d7b-3c55-8f0e-1b2d3e4f5a60", "9:45am"},
                         // Not http: the link goes, the item stays; the override marks and the control go too.
                         {"IBM evil text with ? rocket and caf\xe9", "", provider,
                          "c0ffee00-2222-3c55-8f0e-1b2d3e4f5a62", "10:10am"}});
    // 14:45 UTC is 9:45am in New York in December, five hours behind.
    EXPECT_EQ(result.items[0].publishedUtc, SecondsFromCivil(2024, 12, 12, 14, 45, 0));
    // 04:30 UTC on Dec 12 is still 11:30pm on Dec 11 in New York, so the item shows "Dec 11"
    // although its UTC date equals that of kNow.
    EXPECT_EQ(result.items[1].publishedUtc, SecondsFromCivil(2024, 12, 12, 4, 30, 0));
    // ScanFeed finds the kind from the body itself and must reach the same five items.
    const CScanResult detected = ScanFeed(body, "https://feeds.finance.example.com/rss", kNow);
    EXPECT_EQ(detected.items.size(), 5u);
}

TEST(FeedScanner, NewsSearchRssWithSourceElements)
{
    const CScanResult result =
        ScanRss(Fixture("news-search-rss.xml"),
                "https://news.example.org/rss/search?q=IBM+stock&hl=en-US&gl=US&ceid=US:en", kNow);
    EXPECT_EQ(result.error, "");
    // The provider can differ from item to item: the first two name their own source, and the
    // third falls back to the channel's title. A source's name at the end of a headline is left in
    // place.
    ExpectItems(result,
                {{"IBM stock climbs after quantum update - Reuters",
                  "https://news.example.org/rss/articles/CBMiXmh0dHBzOi8vd3d3?oc=5", "Reuters", "CBMiXmh0dHBzOi8vd3d3",
                  "8:05am"},
                 {"Is IBM stock a buy? - The Motley Fool", "https://news.example.org/rss/articles/CBMiYWh0dHBz?oc=5",
                  "The Motley Fool", "CBMiYWh0dHBz", "Dec 10"},
                 {"IBM's \"big\" bet & more", "https://news.example.org/rss/articles/CBMiZGh0?oc=5",
                  "\"IBM stock\" - News Search", "CBMiZGh0", "9:00am"}});
}

TEST(FeedScanner, EdgarAtomInIso88591)
{
    const std::string body = Fixture("edgar-atom.xml");
    EXPECT_EQ(DetectFeedKind(body), EFeedKind::Atom);
    const CScanResult result =
        ScanFeed(body,
                 "https://www.sec.gov/cgi-bin/browse-edgar?action=getcompany&CIK=IBM&type=8-K&dateb=&owner=include"
                 "&count=40&output=atom",
                 kNow);
    EXPECT_EQ(result.error, "");
    const std::string provider = "INTERNATIONAL BUSINESS MACHINES CORP (0000051143)";
    // The accented letters come out as single bytes, \xe9 for each e with an acute accent, just as
    // they stand in ISO-8859-1.
    ExpectItems(result,
                {{"8-K - Current report: Soci\xe9t\xe9 G\xe9n\xe9rale",
                  "https://www.sec.gov/Archives/edgar/data/51143/000005114324000098/0000051143-24-000098-index.htm",
                  provider, "urn:tag:sec.gov,2008:accession-number=0000051143-24-000098", "4:31pm"},
                 // 0x92 in a feed labelled ISO-8859-1 is the Windows apostrophe, kept as that byte.
                 {"8-K - Chairman\x92s letter \xbd year",
                  "https://www.sec.gov/Archives/edgar/data/51143/000005114324000091/0000051143-24-000091-index.htm",
                  provider, "urn:tag:sec.gov,2008:accession-number=0000051143-24-000091", "Nov 26"}});
    // 13:05 UTC is 8:05am in New York, so the day stays Nov 26 in both zones.
    EXPECT_EQ(result.items[1].publishedUtc, SecondsFromCivil(2024, 11, 26, 13, 5, 0));
}

TEST(FeedScanner, AtomWithXmlBaseAndRelativeLinks)
{
    const CScanResult result = ScanAtom(Fixture("based-atom.xml"), "https://blog.example.net/feeds/ibm.atom", kNow);
    EXPECT_EQ(result.error, "");
    // Relative links are resolved to full addresses that do not all lie under the feed's own
    // folder, since a base given in the feed takes part. The third entry has no usable link and no
    // date but is still given.
    ExpectItems(result, {{"IBM opens a lab", "https://blog.example.net/ibm/posts/2024/lab.html", "IBM Newsroom",
                          "tag:blog.example.net,2024:post-1", "9:30am"},
                         {"Chips and cloud", "https://blog.example.net/press/chips.html?x=1&y=2", "IBM Research Blog",
                          "tag:blog.example.net,2024:post-2", "Dec 1"},
                         {"Write to us", "", "IBM Newsroom", "tag:blog.example.net,2024:post-3", ""}});
    // Zero is the mark for an item without a date, and its time text is then empty.
    EXPECT_EQ(result.items[2].publishedUtc, 0);
}

TEST(FeedScanner, ItemCases)
{
    struct CCase
    {
        const char* name;
        // The inside of one item element; the loop below wraps it in the same channel each time.
        std::string item;
        CExpected expected;
    };
    // Relative links resolve against this address. "../story/9.html" starts from the folder
    // /news/, goes up one level and gives /story/9.html on the same host;
    // "//cdn.example.com/s.html" takes only the https scheme.
    const std::string feedUrl = "https://feeds.example.com/news/rss?s=IBM";
    const std::vector<CCase> cases = {
        {"entities",
         "<title>AT&amp;T &lt;3 &#169; &#x2122; &apos;x&apos;</title><guid>g1</guid>",
         {"AT&T <3 \xa9 \x99 'x'", "", "Channel", "g1", ""}},
        {"cdata",
         "<title><![CDATA[A & B <b>bold</b>]]></title><guid isPermaLink=\"false\">g2</guid>",
         {"A & B bold", "", "Channel", "g2", ""}},
        {"escaped html",
         "<title>&lt;a href=\"x\"&gt;Link&lt;/a&gt;&lt;br/&gt;text&amp;nbsp;more &amp;#8211; end</title>",
         {"Link text more \x96 end", "", "Channel", "", ""}},
        {"white space",
         "<title>\n\t  one\r\n two  \t three\n</title><link> https://a.example/x </link>",
         {"one two three", "https://a.example/x", "Channel", "https://a.example/x", ""}},
        {"outside windows-1252",
         "<title>\xe6\x97\xa5\xe6\x9c\xac \xe2\x82\xac 5 \xe2\x80\x8f\xe2\x81\xa6x\xe2\x81\xa9</title>",
         {"?? \x80 5 x", "", "Channel", "", ""}},
        {"guid is the link",
         "<title>t</title><guid>https://a.example/p?id=1</guid>",
         {"t", "https://a.example/p?id=1", "Channel", "https://a.example/p?id=1", ""}},
        {"relative link",
         "<title>t</title><link>../story/9.html</link>",
         {"t", "https://feeds.example.com/story/9.html", "Channel", "https://feeds.example.com/story/9.html", ""}},
        {"scheme-relative link",
         "<title>t</title><link>//cdn.example.com/s.html</link>",
         {"t", "https://cdn.example.com/s.html", "Channel", "https://cdn.example.com/s.html", ""}},
        {"ftp link dropped",
         "<title>t</title><link>ftp://files.example.com/a.txt</link>",
         {"t", "", "Channel", "ftp://files.example.com/a.txt", ""}},
        {"link with blanks",
         "<title>t</title><link>https://a.example/a b\xc3\xa9</link>",
         {"t", "https://a.example/a%20b%C3%A9", "Channel", "https://a.example/a%20b%C3%A9", ""}},
        {"no title",
         "<guid>g3</guid><pubDate>Thu, 12 Dec 2024 19:59:00 GMT</pubDate>",
         {"", "", "Channel", "g3", "2:59pm"}},
        {"iso date in pubDate",
         "<title>t</title><pubDate>2024-12-12T12:00:00Z</pubDate>",
         {"t", "", "Channel", "", "7:00am"}},
        {"dc:date", "<title>t</title><dc:date>2024-12-10T12:00:00+00:00</dc:date>", {"t", "", "Channel", "", "Dec 10"}},
        {"undeclared html entity", "<title>a&nbsp;b</title>", {"a b", "", "Channel", "", ""}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The dc prefix is declared on the root so that the dc:date case is well-formed. The feed
        // carries the channel title that each case expects as its provider.
        const std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel>"
                                 "<title>Channel</title><item>" +
                                 c.item + "</item></channel></rss>";
        const CScanResult result = ScanRss(body, feedUrl, kNow);
        ExpectItems(result, {c.expected});
    }
}

TEST(FeedScanner, DeclaredEncodings)
{
    // Builds a feed with one title. The declaration is passed in apart because each case needs its
    // own, and the title's bytes must be in the encoding it names.
    const auto feed = [](const std::string& declaration, const std::string& title) {
        return declaration + "<rss version=\"2.0\"><channel><title>c</title><item><title>" + title +
               "</title></item></channel></rss>";
    };
    // Each character is followed by a zero byte, which is little-endian UTF-16 for plain ASCII.
    // The accented letter is written as "&#233;" for that reason: as a raw byte it would depend on
    // the source's encoding.
    std::string utf16;
    for (const char c : feed("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", "caf&#233; x")) {
        utf16 += c;
        utf16 += '\0';
    }
    // The expected headline is windows-1252 whatever the input was: the two bytes \xc3\xa9 of
    // UTF-8 become the single \xe9. The mark \xFF\xFE tells the parser that the low byte comes
    // first, matching the way utf16 was built.
    const struct
    {
        const char* name;
        std::string body;
        std::string headline;
    } cases[] = {
        {"windows-1252", feed("<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "\x93quoted\x94 \x80 caf\xe9"),
         "\x93quoted\x94 \x80 caf\xe9"},
        {"iso-8859-1", feed("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "caf\xe9 \xbd"), "caf\xe9 \xbd"},
        {"utf-8 with a byte order mark", "\xEF\xBB\xBF" + feed("<?xml version=\"1.0\"?>", "caf\xc3\xa9"), "caf\xe9"},
        {"utf-16 with a byte order mark", "\xFF\xFE" + utf16, "caf\xe9 x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The address can be empty because these items have no links to resolve.
        const CScanResult result = ScanFeed(c.body, "", kNow);
        EXPECT_EQ(result.error, "");
        ASSERT_EQ(result.items.size(), 1u);
        EXPECT_EQ(result.items[0].headline, c.headline);
    }
}

TEST(FeedScanner, TruncatedFeedKeepsTheItemsBeforeTheFault)
{
    const std::string body = Fixture("finance-rss.xml");
    // The cut falls inside the third item, right before its title. Two items are complete by then
    // and must be kept; the unfinished one is not given.
    const std::string cut = body.substr(0, body.find("<title>\n   IBM    keeps"));
    const CScanResult result = ScanRss(cut, "https://feeds.example.com/rss", kNow);
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(result.items[1].headline, "Analysts: IBM could beat & \"outperform\"");
    // A damaged feed gives both its items and an error, so a caller can't take an error to mean
    // that there is nothing to show.
    EXPECT_NE(result.error.find("XML error at line "), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("Premature end of data"), std::string::npos) << result.error;

    const CScanResult broken = ScanRss("<rss><channel><item><title>a</title></item>\n<item><title>b</ttle></item>"
                                       "<item><title>c</title></item></channel></rss>",
                                       "https://feeds.example.com/rss", kNow);
    EXPECT_EQ(broken.error.rfind("XML error at line 2: ", 0), 0u) << broken.error;
    // Only the item before the fault is certain. How much a parser recovers after it is left open
    // here.
    ASSERT_GE(broken.items.size(), 1u);
    EXPECT_EQ(broken.items[0].headline, "a");
}

TEST(FeedScanner, EmptyAndForeignBodies)
{
    const CScanResult empty =
        ScanFeed("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>x</title></channel></rss>", "", kNow);
    // A well-formed feed without items is a normal result, so the error stays empty; an empty body
    // further down is an error.
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.error, "");
    const CScanResult emptyAtom =
        ScanFeed("<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>x</title></feed>", "", kNow);
    EXPECT_TRUE(emptyAtom.items.empty());
    EXPECT_EQ(emptyAtom.error, "");

    EXPECT_FALSE(ScanRss("", "", kNow).error.empty());
    // ScanFeed gives up when it recognizes no feed kind, while ScanRss is told the kind and so
    // reports the root element it met instead.
    EXPECT_EQ(ScanFeed("<html><body>Service unavailable</body></html>", "", kNow).error, "not an RSS or Atom feed");
    EXPECT_EQ(ScanRss("<html><body>x</body></html>", "", kNow).error,
              "not an RSS feed: the document's root element is <html>");
    EXPECT_TRUE(ScanFeed("not xml at all", "", kNow).items.empty());
}

TEST(FeedScanner, DetectsTheKind)
{
    // The bodies are mostly just the beginning of a document, so the kind must be found without
    // parsing a whole one. The root element decides, after a byte order mark, a comment, a
    // declaration or a DOCTYPE has been passed over. An entity's '>' inside the brackets must not
    // be taken for the end of the DOCTYPE, and a prefix as in "atom:feed" is allowed.
    const struct
    {
        const char* body;
        EFeedKind kind;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<rss version=\"2.0\">", EFeedKind::Rss},
        {"\xEF\xBB\xBF<!-- a comment --><!DOCTYPE rss PUBLIC \"-//Netscape//DTD RSS 0.91//EN\" "
         "\"http://my.netscape.com/publish/formats/rss-0.91.dtd\">\n<rss version=\"0.91\">",
         EFeedKind::Rss},
        {"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">", EFeedKind::Rss},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><feed xmlns=\"http://www.w3.org/2005/Atom\">", EFeedKind::Atom},
        {"<!DOCTYPE feed [<!ENTITY a \"b\">]><feed>", EFeedKind::Atom},
        {"<atom:feed xmlns:atom=\"http://www.w3.org/2005/Atom\">", EFeedKind::Atom},
        {"<!DOCTYPE html><html>", EFeedKind::Unknown},
        {"", EFeedKind::Unknown},
        {"{\"json\": true}", EFeedKind::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetectFeedKind(c.body), c.kind) << c.body;
    }
}

TEST(FeedScanner, RefusesABodyOverTheCap)
{
    std::string body = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>big</title>";
    const std::string item = "<item><title>A headline that repeats</title><guid>g</guid></item>\n";
    // Fills the feed to at least 5 MiB, which is 5,242,880 bytes. It is well-formed and full of
    // valid items, so only its size can be the reason for refusing it.
    while (body.size() < 5 * 1024 * 1024) {
        body += item;
    }
    body += "</channel></rss>";
    for (const CScanResult& result : {ScanRss(body, "", kNow), ScanFeed(body, "", kNow)}) {
        EXPECT_TRUE(result.items.empty());
        // The error must say that the body was refused; an empty list alone would look like a feed
        // without news.
        EXPECT_NE(result.error.find("refused"), std::string::npos) << result.error;
    }
    EXPECT_TRUE(ScanAtom(body, "", kNow).items.empty());
}

TEST(FeedScanner, NoExternalEntityAndNoExpansionBlowUp)
{
    // The entity refers to a file on the machine. On Unix systems that file has an entry for root,
    // so "root" in the headline would show that the file had been read.
    const std::string xxe = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                            "<rss><channel><item><title>a&x;b</title></item></channel></rss>";
    const CScanResult result = ScanRss(xxe, "", kNow);
    // The item itself is kept; only the entity's contents must stay out.
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].headline.find("root"), std::string::npos);

    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY l0 \"lol\">";
    // Each level refers ten times to the one below. With l0 at 3 characters, l1 has 30 and l9
    // would have 3 billion, from a body of well under a thousand characters.
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) {
            laughs += "&l" + std::to_string(i - 1) + ";";
        }
        laughs += "\">";
    }
    laughs += "]><rss><channel><item><title>&l9;</title></item></channel></rss>";
    const CScanResult bomb = ScanRss(laughs, "", kNow);
    // The scan may give no item or a shortened one. Either is accepted, as long as no headline
    // grows large.
    for (const CHeadlineItem& item : bomb.items) {
        EXPECT_LT(item.headline.size(), 100000u);
    }

    // One large entity referred to many times.
    std::string quadratic = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY big \"" + std::string(50000, 'x') +
                            "\">]><rss><channel><item><title>";
    // There is no nesting here, so a limit on depth would not help: 50,000 references to 50,000
    // characters make 2.5 billion, while the body itself is only about 300 KB.
    for (int i = 0; i < 50000; ++i) {
        quadratic += "&big;";
    }
    quadratic += "</title></item></channel></rss>";
    for (const CHeadlineItem& item : ScanRss(quadratic, "", kNow).items) {
        EXPECT_LT(item.headline.size(), 100000u);
    }
}

TEST(FeedScanner, AStrayAmpersandLeavesTheLaterEntitiesAlone)
{
    const CScanResult result = ScanRss("<rss><channel><item><title>AT&T &amp; a</title></item><item><title>"
                                       "B&amp;C &lt;3 &nbsp;&eacute;</title></item></channel></rss>",
                                       "", kNow);
    EXPECT_NE(result.error.find("line 1"), std::string::npos) << result.error;
    ASSERT_EQ(result.items.size(), 2u);
    // The blank and the no-break space before the last letter are joined into one blank.
    EXPECT_EQ(result.items[1].headline, "B&C <3 \xe9");
}

TEST(FeedScanner, MangledFeedsNeverBreakTheRules)
{
    // Cut and flipped bytes of every fixture: each scan ends, and what it gives keeps the stored-text rules.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        // The unsigned product wraps around at 32 bits, which is well defined. The lowest bits of
        // such a generator repeat after few steps, so eight of them are shifted away.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const char* name : {"edgar-atom.xml", "finance-rss.xml", "news-search-rss.xml", "based-atom.xml"}) {
        const std::string original = Fixture(name);
        for (int round = 0; round < 300; ++round) {
            // The length runs from 0 to the full size, so both an empty body and an uncut one can
            // occur.
            std::string body = original.substr(0, next() % (original.size() + 1));
            // Changes up to three bytes. The check for an empty body also keeps the remainder
            // below from dividing by zero.
            for (int flips = next() % 4; flips > 0 && !body.empty(); --flips) {
                body[next() % body.size()] = static_cast<char>(next() & 0xFF);
            }
            const CScanResult result = ScanFeed(body, "https://feeds.example.com/x", kNow);
            for (const CHeadlineItem& item : result.items) {
                for (const std::string* text : {&item.headline, &item.provider, &item.itemId}) {
                    for (const char c : *text) {
                        // Where char is signed, a byte such as \xe9 would be negative and fail the
                        // comparison with 0x20, so it is made unsigned first.
                        const auto byte = static_cast<unsigned char>(c);
                        // Control characters and 0x7F are barred, and so are the five bytes that
                        // windows-1252 leaves without a character.
                        ASSERT_TRUE(byte >= 0x20 && byte != 0x7F && byte != 0x81 && byte != 0x8D && byte != 0x8F &&
                                    byte != 0x90 && byte != 0x9D)
                            << name << " round " << round;
                    }
                    ASSERT_TRUE(text->empty() || (text->front() != ' ' && text->back() != ' '));
                }
                // A link is either absent or begins with http or https, however the feed was
                // damaged.
                ASSERT_TRUE(item.link.empty() || item.link.rfind("http://", 0) == 0 ||
                            item.link.rfind("https://", 0) == 0)
                    << item.link;
            }
        }
    }
}

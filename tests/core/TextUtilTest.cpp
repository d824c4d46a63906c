// Stored text conversion, links, dates and US Eastern time.
#include <gtest/gtest.h>

#include <string>

#include "core/util/AsciiText.h"
#include "core/util/DateText.h"
#include "core/util/EasternTime.h"
#include "core/util/HtmlText.h"
#include "core/util/Links.h"
#include "core/util/Windows1252.h"

// Only the 26 ASCII letters of each case may fold, so the inputs hold the characters just outside
// the ranges: @ and [ around A-Z, ` and { around a-z.
TEST(AsciiText, FoldsAsciiLettersOnlyAndEscapesByKeepSet)
{
    // Windows-1252 and UTF-8 bytes from 0x80 up stay as they are.
    EXPECT_EQ(AsciiLowered("BRK.B \xC9\xC3\x89 Z@["), "brk.b \xC9\xC3\x89 z@[");
    EXPECT_EQ(AsciiUppered("brk.b \xE9\xC3\xA9 a`{"), "BRK.B \xE9\xC3\xA9 A`{");
    struct
    {
        // Each set keeps more than the one before. Printable also leaves % alone, so text already
        // escaped is not escaped twice: %20 stays %20 and does not become %2520.
        EPercentKeep keep;
        const char* text;
        const char* escaped;
    } cases[] = {
        {EPercentKeep::Unreserved, "aZ09-._~", "aZ09-._~"},
        {EPercentKeep::Unreserved, "a b&c/\xE9", "a%20b%26c%2F%E9"},
        {EPercentKeep::LinkChars, "/a?b=1&c#d", "/a?b=1&c#d"},
        {EPercentKeep::LinkChars, "a b\"<>\\^`{|}\x7F", "a%20b%22%3C%3E%5C%5E%60%7B%7C%7D%7F"},
        {EPercentKeep::Printable, "/q?s=a%20b|c", "/q?s=a%20b|c"},
        {EPercentKeep::Printable, "a\tb\xC3\xA9", "a%09b%C3%A9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentEscaped(c.text, c.keep), c.escaped) << c.text;
    }
    // The explicit length carries the zero byte into the string, which a plain literal would end
    // at the a.
    EXPECT_EQ(PercentEscaped(std::string("a\0b", 3), EPercentKeep::Printable), "a%00b");
}

TEST(Windows1252, ConvertsBothWays)
{
    const struct
    {
        // Some literals are split because a hex escape takes every hex digit after it: \xff
        // followed by b would be read as one escape.
        std::string utf8;
        std::string stored;
    } cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"caf\xc3\xa9 \xc2\xbd \xc3\xbf", "caf\xe9 \xbd \xff"},
        {"\xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d \xe2\x80\x94 \xe2\x84\xa2 \xc5\x93", "\x80 \x93q\x94 \x97 \x99 \x9c"},
        {"\xe6\x97\xa5 \xf0\x9f\x9a\x80", "? ?"}, // not in Windows-1252
        {"a\xff"
         "b\xc3",
         "a?b?"},           // malformed UTF-8
        {"\xc0\xaf", "??"}, // overlong
        {"a\x01\x1f\x7f"
         "b",
         "ab"},                       // C0 controls and DEL
        {"x\xc2\x81\xc2\x9dy", "xy"}, // C1 with no Windows-1252 meaning
        {"it\xc2\x92s", "it\x92s"},   // C1 from mislabelled Windows text
        {"\xe2\x80\xae"
         "evil\xe2\x80\xac \xe2\x81\xa6i\xe2\x81\xa9 \xe2\x80\x8e\xe2\x80\x8f.",
         "evil i ."}, // bidi marks
    };
    // A valid character with no stored form gives one question mark however many bytes it has, so
    // the four-byte emoji gives one. Malformed input gives one for each bad byte, so \xc0\xaf
    // gives two.
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.stored) << c.utf8;
    }
    // Every byte comes back through UTF-8 when controls are kept.
    std::string all;
    for (int b = 1; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    // Without Keep the control characters would be dropped, as the table above shows for \x01 and
    // \x7f, and the result would be shorter than the input.
    EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all), EControlChars::Keep), all);
    EXPECT_EQ(Windows1252ToUtf8("\x80\x92\xe9"), "\xe2\x82\xac\xe2\x80\x99\xc3\xa9");
    // A run of blanks of several kinds (no-break space, em space, newline) becomes one space, and
    // the ends are trimmed. The \x01 inside the second run goes without splitting it into two
    // spaces.
    EXPECT_EQ(Utf8ToStoredLine(" \t a\xc2\xa0\xc2\xa0 b\xe2\x80\x83\n\x01 c  "), "a b c");
}

TEST(HtmlText, StripsTagsAndDecodesReferences)
{
    // The comment leaves nothing behind, so the spaces on both sides of it remain. A < before a
    // space is text, and <br/> turns into a space to keep a and b apart.
    EXPECT_EQ(StripHtmlTags("<b>Apple</b> <!-- x --> 5 < 6 a<br/>b"), "Apple  5 < 6 a b");
    // 146 is 0x92, which is read as the Windows-1252 apostrophe and so gives the same character as
    // 8217 and x2019. An unknown name, or a reference without its semicolon, stays as written.
    EXPECT_EQ(DecodeHtmlEntities("&amp;&lt;&eacute;&#8217;&#x2019;&#146;&unknown;&amp"),
              "&<\xc3\xa9\xe2\x80\x99\xe2\x80\x99\xe2\x80\x99&unknown;&amp");
}

TEST(Links, ResolvesAsRfc3986Says)
{
    // A relative path replaces what follows the last slash of the base path, so g drops d;p and
    // the query. An empty reference, ?y and #s keep d;p. Surplus .. segments stop at the root, and
    // dots after ? or # are plain text.
    const std::string base = "http://a/b/c/d;p?q";
    const struct
    {
        const char* ref;
        const char* target;
    } cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"HTTPS://B/x", "https://B/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveLink(base, c.ref), c.target) << c.ref;
    }
    EXPECT_EQ(ResolveLink("https://host", "x"), "https://host/x");
    EXPECT_EQ(ResolveLink("", "a/b"), "a/b");

    EXPECT_TRUE(IsWebLink("http://a.example/x"));
    EXPECT_TRUE(IsWebLink("HTTPS://a.example"));
    EXPECT_TRUE(IsWebLink("http://[::1]:8080/"));
    for (const char* bad : {"javascript:alert(1)", "mailto:a@b", "ftp://a/b", "http:/x", "//a/b", "", "http://",
                            "file:///etc/passwd", "data:text/html,x"}) {
        EXPECT_FALSE(IsWebLink(bad)) << bad;
    }
}

TEST(DateText, ParsesFeedAndHttpDates)
{
    // One instant in every notation: 14:19:37 at +05:30 and 00:49:37 PST are both 08:49:37 UTC. A
    // zone name counts as written, even EDT in November, and a date without a zone is UTC.
    const std::int64_t t = SecondsFromCivil(1994, 11, 6, 8, 49, 37);
    const struct
    {
        const char* text;
        std::int64_t utc;
    } rfc[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", t},    {"Sunday, 06-Nov-94 08:49:37 GMT", t},
        {"Sun Nov  6 08:49:37 1994", t},         {"6 Nov 1994 03:49:37 EST", t},
        {"Sun, 6 Nov 94 04:49:37 EDT", t},       {"Sun, 06 Nov 1994 09:49:37 +0100", t},
        {"Sun, 06 Nov 1994 14:19:37 +05:30", t}, {"06 November 1994 00:49:37 PST", t},
        {"Sun, 06 Nov 1994 08:49:37", t},        {"Sun, 06 Nov 1994 08:49:37 Z", t},
    };
    for (const auto& c : rfc) {
        // Set afresh for each case, so that a parse that stores nothing cannot pass on the value
        // of the case before.
        std::int64_t utc = 0;
        EXPECT_TRUE(ParseRfc822Date(c.text, utc)) << c.text;
        EXPECT_EQ(utc, c.utc) << c.text;
    }
    // The fraction of a second is dropped, blanks around the text are ignored, a space may stand
    // for the T, and a date alone means midnight UTC.
    const struct
    {
        const char* text;
        std::int64_t utc;
    } iso[] = {
        {"1994-11-06T08:49:37Z", t},
        {"1994-11-06T03:49:37-05:00", t},
        {"1994-11-06T08:49:37.250+00:00", t},
        {" 1994-11-06 09:49:37+0100 ", t},
        {"1994-11-06", SecondsFromCivil(1994, 11, 6)},
    };
    for (const auto& c : iso) {
        std::int64_t utc = 0;
        EXPECT_TRUE(ParseIso8601Date(c.text, utc)) << c.text;
        EXPECT_EQ(utc, c.utc) << c.text;
    }
    std::int64_t ignored = 0;
    // Well-formed text is refused too when a field is out of range, such as day 32 or hour 25.
    for (const char* bad : {"", "yesterday", "32 Nov 1994 08:00:00 GMT", "Sun, 06 Nov 1994 25:00:00 GMT", "12"}) {
        EXPECT_FALSE(ParseRfc822Date(bad, ignored)) << bad;
    }
    for (const char* bad : {"", "1994-13-01", "1994-11-06T8:49", "06/11/1994"}) {
        EXPECT_FALSE(ParseIso8601Date(bad, ignored)) << bad;
    }
    EXPECT_EQ(HttpDate(t), "Sun, 06 Nov 1994 08:49:37 GMT");
    // Times before 1970 must round down to the day. Here -1 / 86400 truncates to day 0, but the
    // second belongs to day -1, Wednesday 31 December 1969; weekdays count from Sunday as 0.
    const CCivilTime before = CivilFromSeconds(-1);
    EXPECT_EQ(before.year, 1969);
    EXPECT_EQ(before.weekday, 3);
    EXPECT_EQ(before.second, 59);
}

TEST(EasternTime, FollowsTheUsDaylightRule)
{
    const struct
    {
        // The changes are given in UTC: 2:00 EST is 07:00 and 2:00 EDT is 06:00. 20 March 2006
        // would be -4 under the rule from 2007 on, so the year has to choose the rule.
        std::int64_t utc;
        int offsetHours;
    } cases[] = {
        {SecondsFromCivil(2024, 3, 10, 6, 59, 59), -5}, // second Sunday of March, just before 2:00 EST
        {SecondsFromCivil(2024, 3, 10, 7, 0, 0), -4},
        {SecondsFromCivil(2024, 11, 3, 5, 59, 59), -4}, // first Sunday of November, just before 2:00 EDT
        {SecondsFromCivil(2024, 11, 3, 6, 0, 0), -5},
        {SecondsFromCivil(2024, 7, 4, 12, 0, 0), -4},
        {SecondsFromCivil(2024, 1, 15, 12, 0, 0), -5},
        {SecondsFromCivil(2006, 4, 2, 7, 0, 0), -4}, // before 2007: first Sunday of April
        {SecondsFromCivil(2006, 3, 20, 12, 0, 0), -5},
        {SecondsFromCivil(2006, 10, 29, 5, 59, 59), -4}, // and last Sunday of October
        {SecondsFromCivil(2006, 10, 29, 6, 0, 0), -5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EasternOffsetSeconds(c.utc), c.offsetHours * 3600) << c.utc;
    }
    // A time on the same Eastern day as now is shown as a clock time, any other as month and day.
    // The UTC date does not decide: 04:00 UTC on the 13th is still 11:00pm on the 12th.
    const std::int64_t now = SecondsFromCivil(2024, 12, 12, 20, 0, 0); // 3:00pm EST
    EXPECT_EQ(EasternTimeText(SecondsFromCivil(2024, 12, 12, 14, 45, 0), now), "9:45am");
    EXPECT_EQ(EasternTimeText(SecondsFromCivil(2024, 12, 12, 17, 0, 0), now), "12:00pm");
    EXPECT_EQ(EasternTimeText(SecondsFromCivil(2024, 12, 12, 5, 5, 0), now), "12:05am");
    EXPECT_EQ(EasternTimeText(SecondsFromCivil(2024, 12, 12, 4, 59, 0), now), "Dec 11"); // 11:59pm the day before
    EXPECT_EQ(EasternTimeText(SecondsFromCivil(2024, 12, 13, 4, 0, 0), now), "11:00pm");
    // Same month and day a year earlier: the year has to be compared too, though it is not shown.
    EXPECT_EQ(EasternTimeText(SecondsFromCivil(2023, 12, 12, 14, 45, 0), now), "Dec 12");
    EXPECT_EQ(EasternTimeText(SecondsFromCivil(2024, 7, 1, 13, 0, 0), SecondsFromCivil(2024, 7, 1, 23, 0, 0)),
              "9:00am");
}

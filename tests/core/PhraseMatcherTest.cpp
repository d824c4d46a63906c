/*
 * Runs phrase matching through headlines with known results, refused patterns and patterns that
 * backtrack without end. Ordinary cases sit in a table, and each one compiles a new matcher from a
 * phrase and its options before matching one headline. Invalid patterns go through both
 * CheckPhrase and Compile, which must agree. The last test works through a CPhraseRule, where
 * giving up becomes a plain false plus a line in the log, read back from a temporary directory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/headlines/PhraseMatcher.h"
#include "core/headlines/PhraseRules.h"
#include "core/log/LogFile.h"

namespace {
// The initialisers are positional: match case, whole word, regex. All three take bools, so
// reordering the fields would still compile but change what the cases test.
constexpr CPhraseOptions kPlain{};
constexpr CPhraseOptions kCase{true, false, false};
constexpr CPhraseOptions kWord{false, true, false};
constexpr CPhraseOptions kCaseWord{true, true, false};
constexpr CPhraseOptions kRegex{false, false, true};
constexpr CPhraseOptions kRegexCase{true, false, true};
constexpr CPhraseOptions kRegexWord{false, true, true};

struct CMatchCase
{
    const char* name;
    // UTF-8 or Windows-1252 bytes: the table has e acute both as \xc3\xa9 and as \xe9.
    std::string phrase;
    CPhraseOptions options;
    std::string headline; // Windows-1252 bytes unless valid UTF-8
    EPhraseMatch expected;
};
} // namespace

TEST(PhraseMatcher, MatchesByTheOptionsOfThePhrase)
{
    // The folding cases rule out a simple offset: \xc9 and \xe9 differ by 0x20, but \x8a and \x9a
    // by 0x10, while \xd7 and \xf7 differ by 0x20 and must stay distinct. For whole words, "cat"
    // first occurs at offset 3 of "Concatenate cat", between letters, so the search has to go on
    // to offset 12. In new rows, end the literal after a hex escape if a hex digit follows, or the
    // escape swallows it.
    const std::vector<CMatchCase> cases = {
        {"plain: case of A to Z ignored", "merger", kPlain, "ACME MERGER talks", EPhraseMatch::Yes},
        {"plain: inside a word", "merge", kPlain, "Acme submerged", EPhraseMatch::Yes},
        {"plain: missing", "merger", kPlain, "Acme buys back shares", EPhraseMatch::No},
        {"plain: empty phrase matches every headline", "", kPlain, "Anything", EPhraseMatch::Yes},
        {"match case: same case", "IBM", kCase, "IBM beats", EPhraseMatch::Yes},
        {"match case: other case", "IBM", kCase, "Ibm beats", EPhraseMatch::No},
        {"whole word at the start", "ibm", kWord, "IBM beats estimates", EPhraseMatch::Yes},
        {"whole word at the end", "estimates", kWord, "IBM beats Estimates", EPhraseMatch::Yes},
        {"whole word next to punctuation", "ibm", kWord, "Shares of (IBM), up", EPhraseMatch::Yes},
        {"whole word before a comma", "beats", kWord, "IBM beats, again", EPhraseMatch::Yes},
        {"whole word inside a word", "ibm", kWord, "IBMX rises", EPhraseMatch::No},
        {"whole word after a letter", "merger", kWord, "Demerger done", EPhraseMatch::No},
        {"whole word: a later occurrence counts", "cat", kWord, "Concatenate cat", EPhraseMatch::Yes},
        {"whole word: a digit is part of the word", "q3", kWord, "Q34 results", EPhraseMatch::No},
        {"whole word with case", "IBM", kCaseWord, "ibm and IBM", EPhraseMatch::Yes},
        {"whole word with case, only the other case", "IBM", kCaseWord, "ibm and Ibm", EPhraseMatch::No},
        {"Windows-1252: E acute folds", "soci\xc3\xa9t\xc3\xa9", kPlain, "SOCI\xc9T\xc9 G\xc9N\xc9RALE",
         EPhraseMatch::Yes},
        {"Windows-1252: S caron and OE fold", "\x9a\x9c", kPlain, "\x8a\x8c", EPhraseMatch::Yes},
        {"Windows-1252: Y diaeresis folds", "\xff", kPlain, "\x9f", EPhraseMatch::Yes},
        {"Windows-1252: no fold with Match case", "\xe9t\xe9", kCase, "\xc9T\xc9", EPhraseMatch::No},
        {"Windows-1252: multiplication sign is not a capital", "\xf7", kPlain, "\xd7", EPhraseMatch::No},
        {"Windows-1252: accented letter is part of a word", "caf", kWord, "Caf\xe9 chain", EPhraseMatch::No},
        {"regex matches", "div\\w+nd", kRegex, "IBM raises DIVIDEND", EPhraseMatch::Yes},
        {"regex alternation", "^(buy|sell)s?\\b", kRegex, "Sells off", EPhraseMatch::Yes},
        {"regex does not match", "\\bQ[1-4]\\b", kRegex, "Q5 results", EPhraseMatch::No},
        {"regex with case", "IBM", kRegexCase, "ibm", EPhraseMatch::No},
        {"regex on UTF-8 of a Windows-1252 headline", "^Soci\xc3\xa9t\xc3\xa9$", kRegex, "SOCI\xc9T\xc9",
         EPhraseMatch::Yes},
        {"regex, one character for an accented letter", "^caf.$", kRegex, "Caf\xe9", EPhraseMatch::Yes},
        {"regex as a whole word", "merge[rd]", kRegexWord, "Demerger done", EPhraseMatch::No},
        {"regex as a whole word, matched", "merge[rd]|spin", kRegexWord, "A spin-off", EPhraseMatch::Yes},
    };
    for (const CMatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPhraseMatcher matcher;
        CPhraseError error;
        // A phrase that fails to compile ends the whole test here, so later rows don't run; a
        // wrong match result lets the loop continue.
        ASSERT_TRUE(matcher.Compile(c.phrase, c.options, &error)) << error.message;
        EXPECT_EQ(matcher.Match(c.headline), c.expected);
    }
}

TEST(PhraseMatcher, InvalidPatternsAreRefusedWithTheLibrarysMessageAndPosition)
{
    struct CInvalid
    {
        std::string pattern;
        std::string message;
        // May equal the pattern's length, as with "ab(c", where 4 is its end. The accented letter
        // takes two bytes, so index 4 of the second pattern is the dash in bytes but the "a" in
        // characters; a change of unit would show.
        std::size_t offset;
    };
    const std::vector<CInvalid> cases = {
        {"ab(c", "missing closing parenthesis", 4},
        {"\xc3\xa9[z-a]", "range out of order in character class", 4},
        {"*x", "quantifier does not follow a repeatable item", 0},
    };
    for (const CInvalid& c : cases) {
        SCOPED_TRACE(c.pattern);
        CPhraseError error;
        EXPECT_FALSE(CheckPhrase(c.pattern, kRegex, error));
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(error.offset, c.offset);
        CPhraseMatcher matcher;
        EXPECT_FALSE(matcher.Compile(c.pattern, kRegex));
        // After a failed Compile the matcher matches nothing. This headline equals the first
        // pattern, so falling back to plain text would be caught.
        EXPECT_EQ(matcher.Match("ab(c"), EPhraseMatch::No);
    }
    // The same text as a plain phrase is fine.
    CPhraseError error;
    EXPECT_TRUE(CheckPhrase("ab(c", kPlain, error));
}

TEST(PhraseMatcher, CatastrophicPatternGivesUpAtItsLimitAndLogsOneLine)
{
    CTempDir dir;
    // Declared after dir, so the log is destroyed before the directory that holds its file.
    CLogFile log{dir.File("Log.txt")};
    // The final "!" stops a run of a's from reaching the end, so the patterns backtrack. With
    // "^(a|a)+$" each a can match in two ways, giving about 2^10000 paths.
    const std::string headline = std::string(10000, 'a') + "!";
    for (const char* pattern : {"(a+)+$", "^(a|a)+$", "(\\w+\\s?)*$"}) {
        SCOPED_TRACE(pattern);
        CPhraseRule rule;
        rule.phrase = pattern;
        rule.options = kRegex;
        ASSERT_TRUE(rule.matcher.Compile(rule.phrase, rule.options));
        std::string why;
        // Called directly, Match reports the reason through why and has no log to write to, so
        // this call adds nothing to the line count below.
        EXPECT_EQ(rule.matcher.Match(headline, &why), EPhraseMatch::GaveUp);
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(rule.Matches(headline, log));
    }
    // The log is still open, so its lines must be flushed before the file is read.
    log.Flush();
    const std::string text = ReadFile(dir.File("Log.txt"));
    std::size_t lines = 0;
    for (char c : text) {
        lines += c == '\n';
    }
    // One line for each of the three patterns, counted by newlines, so an unterminated line would
    // be missed.
    EXPECT_EQ(lines, 3u) << text;
    EXPECT_NE(text.find("Phrase \"(a+)+$\" gave up"), std::string::npos) << text;
}

#include "core/util/SearchText.h"

#include "core/util/Windows1252.h"

namespace {
// Latin-1 letters without their marks, as unicode61 removes diacritics; 0 where the letter keeps its form
// (ß, æ, ø, þ, ð have no decomposition) or the character is not a letter.
constexpr char kLatin1Base[64] = {
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i', // C0-CF
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,   'u', 'u', 'u', 'u', 'y', 0,   0,   // D0-DF
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i', // E0-EF
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,   'u', 'u', 'u', 'u', 'y', 0,   'y', // F0-FF
};

// 0xD7 and 0xF7, the multiplication and division signs, sit among the letters of this range.
bool IsLatin1Letter(char32_t cp)
{
    return cp >= 0xC0 && cp <= 0xFF && cp != 0xD7 && cp != 0xF7;
}

// Appends the folded form of one code point; false, appending nothing, for a separator.
bool AppendFolded(std::string& out, char32_t cp)
{
    if ((cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || cp == '.' || cp == '$') {
        out += static_cast<char>(cp);
        return true;
    }
    if (cp >= 'A' && cp <= 'Z') {
        out += static_cast<char>(cp - 'A' + 'a');
        return true;
    }
    if (IsLatin1Letter(cp)) {
        if (char base = kLatin1Base[cp - 0xC0]) {
            out += base;
        } else {
            AppendUtf8(out, cp >= 0xC0 && cp <= 0xDE ? cp + 0x20 : cp);
        }
        return true;
    }
    switch (cp) {
    case 0x160:
    case 0x161:
        out += 's';
        return true;
    case 0x17D:
    case 0x17E:
        out += 'z';
        return true;
    case 0x178:
        out += 'y';
        return true;
    case 0x152:
    case 0x153:
        AppendUtf8(out, 0x153);
        return true;
    default:
        break;
    }
    // Other letters of other scripts stay as they are; ASCII and Windows-1252 punctuation separate.
    if (cp >= 0x100 && cp != 0x2018 && cp != 0x2019 && cp != 0x201C && cp != 0x201D &&
        !(cp >= 0x2000 && cp <= 0x206F) && cp != 0x20AC && cp != 0x2122) {
        AppendUtf8(out, cp);
        return true;
    }
    return false;
}

std::string Quoted(const std::string& words)
{
    std::string out = "\"";
    for (char c : words) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

std::string LikeEscaped(const std::string& words)
{
    std::string out;
    for (char c : words) {
        if (c == '%' || c == '_' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}
} // namespace

std::string FoldedWords(const std::string& utf8)
{
    // Each word is folded straight into the result, a space after it: " word word ", or "  " for none.
    std::string words(1, ' ');
    words.reserve(utf8.size() + 2);
    bool inWord = false;
    for (std::size_t at = 0; at < utf8.size();) {
        // ASCII, nearly every character of a headline, without the decoder's call.
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const char32_t cp = lead < 0x80 ? static_cast<char32_t>(utf8[at++]) : NextCodePoint(utf8, at);
        if (AppendFolded(words, cp)) {
            inWord = true;
        } else if (inWord) {
            words += ' ';
            inWord = false;
        }
    }
    if (inWord || words.size() == 1) {
        words += ' ';
    }
    return words;
}

std::vector<CSearchTerm> ParseSearch(const std::string& queryUtf8)
{
    std::vector<CSearchTerm> terms;
    std::size_t at = 0;
    while (at < queryUtf8.size()) {
        char c = queryUtf8[at];
        if (c == ' ' || c == '\t') {
            ++at;
            continue;
        }
        CSearchTerm term;
        std::string raw;
        if (c == '"') {
            // Without a closing quote the phrase runs to the end of the query.
            std::size_t close = queryUtf8.find('"', at + 1);
            raw = queryUtf8.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
            at = close == std::string::npos ? queryUtf8.size() : close + 1;
            term.phrase = true;
        } else {
            // A quote also ends a word, so a phrase can open without a blank before it.
            std::size_t end = queryUtf8.find_first_of(" \t\"", at);
            raw = queryUtf8.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? queryUtf8.size() : end;
            // Only a final '*' outside quotes marks a prefix; elsewhere it folds to a separator.
            if (!raw.empty() && raw.back() == '*') {
                term.prefix = true;
                raw.pop_back();
            }
        }
        std::string folded = FoldedWords(raw);
        // FoldedWords adds one blank at each end, and even empty input yields two, so size - 2
        // cannot go below zero.
        term.words = folded.substr(1, folded.size() - 2);
        // A word that folds into several ("AT&T") is a phrase of them.
        term.phrase = term.phrase || term.words.find(' ') != std::string::npos;
        if (!term.words.empty()) {
            terms.push_back(term);
        }
    }
    return terms;
}

// Quoting keeps '.' and '$' from being read as FTS5 syntax. The star of a prefix term goes outside
// the quotes, where FTS5 takes it as an operator. No terms give an empty string.
std::string FullTextQuery(const std::vector<CSearchTerm>& terms)
{
    std::string query;
    for (const CSearchTerm& term : terms) {
        query += (query.empty() ? "" : " AND ") + Quoted(term.words) + (term.prefix ? "*" : "");
    }
    return query;
}

std::vector<std::string> LikePatterns(const std::vector<CSearchTerm>& terms)
{
    std::vector<std::string> patterns;
    for (const CSearchTerm& term : terms) {
        // The blanks in the pattern mark word edges: "% appl %" needs the whole word, while "%
        // appl%" also finds " apple inc ".
        patterns.push_back("% " + LikeEscaped(term.words) + (term.prefix ? "%" : " %"));
    }
    return patterns;
}

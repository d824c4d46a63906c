/*
 * Turns text holding HTML into plain text in two separate passes, each a forward scan that copies
 * into a new string. StripHtmlTags asks OpensTag whether a '<' counts as markup and BreaksWords
 * whether a blank must take the tag's place. DecodeHtmlEntities reads numeric references itself
 * and looks names up through HtmlEntityCodePoint in kEntities, the table HtmlEntityNames also
 * lists. The two passes do not call each other, so the caller picks the order: in "&lt;b&gt;"
 * stripping finds no tag until decoding has made one.
 */
#include "core/util/HtmlText.h"

#include <cctype>

#include "core/util/AsciiText.h"
#include "core/util/Windows1252.h"

namespace {

// One named reference: the name without '&' and ';', and its code point. No entry may have code
// point 0, since lookups use 0 for an unknown name.
struct CEntity
{
    const char* name;
    char32_t cp;
};

// The Latin-1 names, then those for the Windows-1252 punctuation and a few more headlines use.
const CEntity kEntities[] = {
    {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},      {"apos", '\''},
    {"nbsp", 0xA0},     {"iexcl", 0xA1},    {"cent", 0xA2},     {"pound", 0xA3},    {"curren", 0xA4},
    {"yen", 0xA5},      {"brvbar", 0xA6},   {"sect", 0xA7},     {"uml", 0xA8},      {"copy", 0xA9},
    {"ordf", 0xAA},     {"laquo", 0xAB},    {"not", 0xAC},      {"shy", 0xAD},      {"reg", 0xAE},
    {"macr", 0xAF},     {"deg", 0xB0},      {"plusmn", 0xB1},   {"sup2", 0xB2},     {"sup3", 0xB3},
    {"acute", 0xB4},    {"micro", 0xB5},    {"para", 0xB6},     {"middot", 0xB7},   {"cedil", 0xB8},
    {"sup1", 0xB9},     {"ordm", 0xBA},     {"raquo", 0xBB},    {"frac14", 0xBC},   {"frac12", 0xBD},
    {"frac34", 0xBE},   {"iquest", 0xBF},   {"Agrave", 0xC0},   {"Aacute", 0xC1},   {"Acirc", 0xC2},
    {"Atilde", 0xC3},   {"Auml", 0xC4},     {"Aring", 0xC5},    {"AElig", 0xC6},    {"Ccedil", 0xC7},
    {"Egrave", 0xC8},   {"Eacute", 0xC9},   {"Ecirc", 0xCA},    {"Euml", 0xCB},     {"Igrave", 0xCC},
    {"Iacute", 0xCD},   {"Icirc", 0xCE},    {"Iuml", 0xCF},     {"ETH", 0xD0},      {"Ntilde", 0xD1},
    {"Ograve", 0xD2},   {"Oacute", 0xD3},   {"Ocirc", 0xD4},    {"Otilde", 0xD5},   {"Ouml", 0xD6},
    {"times", 0xD7},    {"Oslash", 0xD8},   {"Ugrave", 0xD9},   {"Uacute", 0xDA},   {"Ucirc", 0xDB},
    {"Uuml", 0xDC},     {"Yacute", 0xDD},   {"THORN", 0xDE},    {"szlig", 0xDF},    {"agrave", 0xE0},
    {"aacute", 0xE1},   {"acirc", 0xE2},    {"atilde", 0xE3},   {"auml", 0xE4},     {"aring", 0xE5},
    {"aelig", 0xE6},    {"ccedil", 0xE7},   {"egrave", 0xE8},   {"eacute", 0xE9},   {"ecirc", 0xEA},
    {"euml", 0xEB},     {"igrave", 0xEC},   {"iacute", 0xED},   {"icirc", 0xEE},    {"iuml", 0xEF},
    {"eth", 0xF0},      {"ntilde", 0xF1},   {"ograve", 0xF2},   {"oacute", 0xF3},   {"ocirc", 0xF4},
    {"otilde", 0xF5},   {"ouml", 0xF6},     {"divide", 0xF7},   {"oslash", 0xF8},   {"ugrave", 0xF9},
    {"uacute", 0xFA},   {"ucirc", 0xFB},    {"uuml", 0xFC},     {"yacute", 0xFD},   {"thorn", 0xFE},
    {"yuml", 0xFF},     {"OElig", 0x152},   {"oelig", 0x153},   {"Scaron", 0x160},  {"scaron", 0x161},
    {"Yuml", 0x178},    {"fnof", 0x192},    {"circ", 0x2C6},    {"tilde", 0x2DC},   {"ensp", 0x2002},
    {"emsp", 0x2003},   {"thinsp", 0x2009}, {"zwnj", 0x200C},   {"zwj", 0x200D},    {"lrm", 0x200E},
    {"rlm", 0x200F},    {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018},  {"rsquo", 0x2019},
    {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bdquo", 0x201E},  {"dagger", 0x2020},
    {"Dagger", 0x2021}, {"bull", 0x2022},   {"hellip", 0x2026}, {"permil", 0x2030}, {"prime", 0x2032},
    {"Prime", 0x2033},  {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"euro", 0x20AC},   {"trade", 0x2122},
    {"larr", 0x2190},   {"rarr", 0x2192},   {"uarr", 0x2191},   {"darr", 0x2193},   {"minus", 0x2212},
};

// Code points for numeric references 128 to 159, indexed by value - 0x80: &#146; is 0x92, entry
// 18, the right quote 0x2019. The five values Windows-1252 leaves undefined map to themselves.
constexpr char32_t kHighBytes[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Decides by the one character after '<', without checking that the tag is ever closed. A '<' that
// ends the text opens nothing.
bool OpensTag(const std::string& text, std::size_t pos)
{
    if (pos + 1 >= text.size()) {
        return false;
    }
    // isalpha needs an unsigned char value; a UTF-8 byte above 127 passed as a negative char would
    // be undefined behaviour.
    const auto next = static_cast<unsigned char>(text[pos + 1]);
    return std::isalpha(next) || next == '/' || next == '!' || next == '?';
}

// Block tags stand between words ("a<br>b" reads as two words); inline ones ("<b>") do not.
bool BreaksWords(const std::string& text, std::size_t pos)
{
    static const char* const kBlocks[] = {"br",    "p",  "div", "li", "ul", "ol", "tr", "td", "th",
                                          "table", "h1", "h2",  "h3", "h4", "h5", "h6", "hr", "blockquote"};
    std::size_t i = pos + 1;
    if (i < text.size() && text[i] == '/') {
        ++i;
    }
    std::string name;
    // Stopping at 12 characters bounds the work and cannot cause a false match, as the longest
    // name listed, blockquote, has 10.
    while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i])) && name.size() < 12) {
        name += AsciiLower(text[i++]);
    }
    for (const char* block : kBlocks) {
        if (name == block) {
            return true;
        }
    }
    return false;
}

} // namespace

// Compares case exactly, because "Eacute" and "eacute" are different characters, and scans the
// table from the start at each call.
char32_t HtmlEntityCodePoint(const std::string& name)
{
    for (const CEntity& entity : kEntities) {
        if (name == entity.name) {
            return entity.cp;
        }
    }
    return 0;
}

std::vector<std::string> HtmlEntityNames()
{
    std::vector<std::string> names;
    for (const CEntity& entity : kEntities) {
        names.emplace_back(entity.name);
    }
    return names;
}

std::string StripHtmlTags(const std::string& text)
{
    if (text.find('<') == std::string::npos) {
        return text;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] != '<' || !OpensTag(text, pos)) {
            out += text[pos++];
            continue;
        }
        std::size_t end = std::string::npos;
        // An HTML comment may contain '>', so it ends only at "-->"; adding 2 moves end onto that
        // final '>', where an ordinary tag's end lies too.
        if (text.compare(pos, 4, "<!--") == 0) {
            end = text.find("-->", pos + 4);
            end = end == std::string::npos ? end : end + 2;
        } else {
            end = text.find('>', pos + 1);
        }
        if (end == std::string::npos) {
            break; // an unfinished tag at the end is dropped with the rest
        }
        if (BreaksWords(text, pos)) {
            // Opening and closing tags each add a blank, so several may stand in a row:
            // "a</p><p>b" comes out with two between the letters.
            out += ' ';
        }
        pos = end + 1;
    }
    return out;
}

std::string DecodeHtmlEntities(const std::string& text)
{
    if (text.find('&') == std::string::npos) {
        return text;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] != '&') {
            out += text[pos++];
            continue;
        }
        const std::size_t semi = text.find(';', pos + 1);
        // At most 11 characters may stand between '&' and ';', so an ampersand in running text
        // does not reach for a distant semicolon. Only the '&' itself is copied, and the scan goes
        // on right after it, so a real reference further on is still found.
        if (semi == std::string::npos || semi - pos > 12) {
            out += text[pos++];
            continue;
        }
        const std::string name = text.substr(pos + 1, semi - pos - 1);
        char32_t cp = 0;
        if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits = name.substr(hex ? 2 : 1);
            // Seven digits are enough for the highest code point, 1114111 or 10FFFF, and keep
            // value far from overflow; longer numbers, leading zeros included, stay undecoded.
            bool ok = !digits.empty() && digits.size() <= 7;
            unsigned long value = 0;
            for (const char c : digits) {
                if (hex ? !std::isxdigit(static_cast<unsigned char>(c))
                        : !std::isdigit(static_cast<unsigned char>(c))) {
                    ok = false;
                    break;
                }
                value = value * (hex ? 16 : 10) + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(c))
                                                                                 ? c - '0'
                                                                                 : AsciiLower(c) - 'a' + 10);
            }
            if (ok) {
                // Zero, surrogates and values past 0x10FFFF become U+FFFD rather than 0, because a
                // cp of 0 means below that nothing was decoded.
                cp = value >= 0x80 && value <= 0x9F ? kHighBytes[value - 0x80]
                     : value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)
                         ? 0xFFFD
                         : static_cast<char32_t>(value);
            }
        } else {
            cp = HtmlEntityCodePoint(name);
        }
        if (cp == 0) {
            out += text[pos++];
            continue;
        }
        AppendUtf8(out, cp);
        // Going on after the ';' decodes each reference once: "&amp;lt;" becomes "&lt;", not '<'.
        pos = semi + 1;
    }
    return out;
}

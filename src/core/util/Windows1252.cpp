/*
 * Converts between UTF-8 and Windows-1252 one character at a time. Text on its way in is decoded
 * by NextCodePoint, then AppendConverted drops the character, writes its byte or puts '?' in its
 * place; the way out looks each byte up in kHigh and encodes it with AppendUtf8. Utf8ToStoredLine
 * adds the folding of white space to the way in. No state is kept between calls.
 */
#include "core/util/Windows1252.h"

namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 where the byte is undefined.
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsBidiMark(char32_t cp)
{
    return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F;
}

// Tab and the line breaks count as removed here, so a caller that wants them as blanks has to ask
// IsSpace first.
bool IsRemoved(char32_t cp)
{
    return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || IsBidiMark(cp) || cp == 0xFEFF;
}

bool IsSpace(char32_t cp)
{
    return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\f' || cp == '\v' || cp == 0xA0 ||
           cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// The byte for cp, or -1 when Windows-1252 cannot hold it.
int ByteOf(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<int>(cp);
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == cp && cp != 0) {
            return 0x80 + i;
        }
    }
    return -1;
}

void AppendConverted(std::string& out, char32_t cp, EControlChars controls)
{
    // Handled before IsRemoved, which would drop these code points, and before ByteOf, which finds
    // no byte for them. U+0092 goes out as byte 0x92; U+0081, whose byte is undefined, goes out
    // only with Keep.
    if (cp >= 0x80 && cp <= 0x9F) {
        if (kHigh[cp - 0x80] != 0 || controls == EControlChars::Keep) {
            out += static_cast<char>(cp);
        }
        return;
    }
    if (controls == EControlChars::Remove && IsRemoved(cp)) {
        return;
    }
    const int byte = ByteOf(cp);
    out += byte < 0 ? '?' : static_cast<char>(byte);
}

} // namespace

// Needs pos below text.size(). Each path advances pos by at least one, so the loops that call it
// come to an end.
char32_t NextCodePoint(const std::string& text, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int extra = 0;
    char32_t cp = 0;
    // The smallest value a sequence of this length may encode. C0 80 decodes to 0, below 0x80, and
    // is refused as overlong.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // The last byte needed stands at pos + extra. E2 82 at the end of the text lacks its third
    // byte and gives U+FFFD twice, once for each byte.
    if (pos + extra >= text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is passed over, so the byte that broke the sequence is decoded
            // for itself: C3 41 gives U+FFFD, then 'A'.
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += extra + 1;
    return cp;
}

// The lead byte tells the length and each following byte carries six bits: U+20AC becomes E2 82
// AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Utf8ToWindows1252(const std::string& utf8, EControlChars controls)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        AppendConverted(out, NextCodePoint(utf8, pos), controls);
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else if (byte <= 0x9F && kHigh[byte - 0x80] != 0) {
            AppendUtf8(out, kHigh[byte - 0x80]);
        } else {
            // From 0xA0 up, the byte and the code point have the same number.
            AppendUtf8(out, byte);
        }
    }
    return out;
}

// A run of white space only sets blank; the ' ' is written when the next kept character comes and
// out already holds something. That trims both ends without a second pass: "  a \n b " gives "a
// b".
std::string Utf8ToStoredLine(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    bool blank = false;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[pos]);
        if (byte > 0x20 && byte < 0x7F) { // the common case, taken without decoding
            if (blank && !out.empty()) {
                out += ' ';
            }
            blank = false;
            out += static_cast<char>(byte);
            ++pos;
            continue;
        }
        const char32_t cp = NextCodePoint(utf8, pos);
        // Asked before IsRemoved, or a line break between two words would vanish and join them.
        if (IsSpace(cp)) {
            blank = true;
            continue;
        }
        // A dropped character leaves blank as it is, so blanks on both sides of it still make one.
        // C1 code points with a printable byte are let through for AppendConverted to write.
        if (IsRemoved(cp) && !(cp >= 0x80 && cp <= 0x9F && kHigh[cp - 0x80] != 0)) {
            continue;
        }
        if (blank && !out.empty()) {
            out += ' ';
        }
        blank = false;
        AppendConverted(out, cp, EControlChars::Remove);
    }
    return out;
}

/*
 * Folds case, trims and percent-escapes text byte by byte, looking only at ASCII values and never
 * at the process locale. PercentEscaped leaves the choice of bytes to Keeps and writes the others
 * as three characters.
 */
#include "core/util/AsciiText.h"

namespace {
bool Keeps(unsigned char c, EPercentKeep keep)
{
    // Controls, the blank, DEL and bytes from 0x80 up are escaped in every mode. A percent sign is
    // kept by LinkChars and Printable, so existing escapes survive, but Unreserved makes it %25.
    if (c <= 0x20 || c >= 0x7F) {
        return false;
    }
    switch (keep) {
    case EPercentKeep::Unreserved:
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~';
    case EPercentKeep::LinkChars:
        return c != '"' && c != '<' && c != '>' && c != '\\' && c != '^' && c != '`' && c != '{' && c != '|' &&
               c != '}';
    case EPercentKeep::Printable:
        return true;
    }
    return false;
}
} // namespace

std::string AsciiLowered(std::string text)
{
    for (char& c : text) {
        c = AsciiLower(c);
    }
    return text;
}

std::string AsciiUppered(std::string text)
{
    for (char& c : text) {
        c = AsciiUpper(c);
    }
    return text;
}

std::string PercentEscaped(const std::string& text, EPercentKeep keep)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char byte : text) {
        // Where char is signed, a byte such as 0xE9 would be negative and index outside kHex.
        // Unsigned, it gives 14 and 9, hence %E9.
        const auto c = static_cast<unsigned char>(byte);
        if (Keeps(c, keep)) {
            out += byte;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string AsciiTrimmed(const std::string& text)
{
    const char* const kSpace = " \t\r\n\v\f";
    const std::size_t begin = text.find_first_not_of(kSpace);
    if (begin == std::string::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(kSpace) - begin + 1);
}

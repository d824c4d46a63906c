#pragma once

#include <string>

// Case folding of the ASCII letters only. Stored text is Windows-1252 and page text UTF-8: their bytes from
// 0x80 up are never changed, whatever locale the process runs in (std::tolower follows the locale).
constexpr char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when text starts with lowerPrefix (given in lower case) in any case.
inline bool AsciiStartsWithNoCase(const std::string& text, const char* lowerPrefix)
{
    std::size_t i = 0;
    for (; lowerPrefix[i] != '\0'; ++i) {
        if (i >= text.size() || AsciiLower(text[i]) != lowerPrefix[i]) {
            return false;
        }
    }
    return true;
}

std::string AsciiLowered(std::string text);
std::string AsciiUppered(std::string text);
// Without the ASCII white space (blank, tab, CR, LF, VT, FF) at either end.
std::string AsciiTrimmed(const std::string& text);

// Which bytes percent-escaping leaves as they are; every other byte becomes %XX (upper-case hex digits).
enum class EPercentKeep
{
    Unreserved, // A-Z a-z 0-9 - . _ ~: a value put into a query or a path segment
    LinkChars,  // printable ASCII but " < > \ ^ ` { | }: a link as written in a page, its delimiters kept
    Printable   // printable ASCII: a request target, already escaped where its author meant it
};

std::string PercentEscaped(const std::string& text, EPercentKeep keep);

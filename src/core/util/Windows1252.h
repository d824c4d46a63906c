#pragma once

#include <string>
#include <string_view>

// The program stores text as Windows-1252 bytes. Text from outside (feeds: UTF-8 after the XML parser) is
// converted on the way in; the storage layer of a UTF-8 database converts both ways.

enum class EControlChars
{
    Remove, // C0/C1 controls, the bidirectional embedding/override/isolate marks and U+FEFF are dropped
    Keep    // every code point Windows-1252 holds is kept, so Windows1252ToUtf8 round-trips exactly
};

// A character Windows-1252 cannot hold becomes '?', as does each byte of a malformed UTF-8 sequence.
// With Remove, a C1 code point whose Windows-1252 byte is a printable character (U+0092) is taken as that
// character (’): such code points come from Windows text mislabelled ISO-8859-1 and never mean a control.
std::string Utf8ToWindows1252(const std::string& utf8, EControlChars controls = EControlChars::Remove);

// Every byte becomes its character; the five bytes Windows-1252 leaves undefined become the C1 code point of
// the same number.
std::string Windows1252ToUtf8(std::string_view text);

// A headline's stored text: white space runs (Unicode spaces included) made one blank, trimmed, controls and
// the bidirectional marks removed, then converted as Utf8ToWindows1252 does.
std::string Utf8ToStoredLine(const std::string& utf8);

// Decodes one UTF-8 sequence at text[pos]; advances pos. A malformed or overlong sequence gives U+FFFD and
// advances one byte.
char32_t NextCodePoint(const std::string& text, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t cp);

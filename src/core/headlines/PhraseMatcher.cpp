/*
 * Tells whether a headline contains a phrase, taken either as plain text or as a PCRE2 pattern.
 * Compile decodes the phrase to code points and keeps it as text, folded unless case matters, or
 * as a compiled pattern. Match decodes the headline the same way, so a phrase and a headline in
 * different encodings still compare. Until a Compile has succeeded, Match answers No.
 */
#include "core/headlines/PhraseMatcher.h"

#include "core/util/Windows1252.h"

// Has to stand before the include: the header uses it to map the generic pcre2 names to the 8-bit
// functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

// Strict UTF-8 (no overlong forms, no surrogates); false at the first fault.
bool DecodeUtf8(const std::string& bytes, std::u32string& out)
{
    out.clear();
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        int extra = 0;
        char32_t code = 0;
        // The smallest code that needs this many bytes; anything below it is an overlong form. C0
        // 80 decodes to 0, which is less than 0x80, and is refused.
        char32_t least = 0;
        if (c < 0x80) {
            out += c;
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, code = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, code = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, code = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // The sequence is cut off by the end of the text: E2 82 alone has i = 0, extra = 2 and
        // size 2.
        if (i + static_cast<std::size_t>(extra) >= bytes.size()) {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each following byte adds six bits: C3 A9 gives 0x03, then 0xC0 | 0x29 = 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        out += code;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// Stored texts are UTF-8 when they are valid UTF-8, else Windows-1252.
std::u32string Decode(const std::string& bytes)
{
    std::u32string out;
    if (DecodeUtf8(bytes, out)) {
        return out;
    }
    // DecodeUtf8 clears its output first, so nothing of the failed attempt remains. "caf" followed
    // by the single byte E9 comes this way, since E9 announces two more bytes that are not there.
    DecodeUtf8(Windows1252ToUtf8(bytes), out);
    return out;
}

std::string EncodeUtf8(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        AppendUtf8(out, c);
    }
    return out;
}

// The lower-case partner of a letter that Windows-1252 has in both cases; anything else as it is.
char32_t Fold(char32_t c)
{
    // In both ranges the lower-case letter lies 0x20 higher, as 0xC9 and 0xE9 do; 0xD7 is the
    // multiplication sign and has no partner. One character always becomes one character, so
    // positions in folded text are those of the original.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return c + 0x20;
    }
    switch (c) {
    case 0x0160: // S caron
    case 0x0152: // OE
    case 0x017D: // Z caron
        return c + 1;
    case 0x0178: // Y diaeresis
        return 0xFF;
    default:
        return c;
    }
}

std::u32string Folded(std::u32string text)
{
    for (char32_t& c : text) {
        c = Fold(c);
    }
    return text;
}

bool IsWordCharacter(char32_t c)
{
    if (c < 0x80) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }
    if (c < 0x100) {
        // The feminine and masculine ordinals and the micro sign count as letters; the
        // multiplication and division signs do not.
        return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    }
    // Punctuation, currency and signs of Windows-1252 beyond Latin-1; other scripts count as letters.
    return !(c >= 0x2000 && c <= 0x206F) && c != 0x20AC && c != 0x2122 && c != 0x02C6 && c != 0x02DC;
}

std::string ErrorText(int code)
{
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) {
        return "error " + std::to_string(code);
    }
    return reinterpret_cast<const char*>(buffer);
}

// Characters before a byte offset of UTF-8 text.
std::size_t CharactersBefore(const std::string& utf8, std::size_t offset)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < offset && i < utf8.size(); ++i) {
        // Continuation bytes are passed over: an offset of 3 in a text that starts with a two-byte
        // letter and a bracket gives 2 characters.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

pcre2_code* CompilePattern(const std::string& utf8, bool matchCase, CPhraseError* error)
{
    int code = 0;
    PCRE2_SIZE offset = 0;
    // UCP makes \w follow Unicode properties, so that accented letters count as word characters in
    // the whole-word test too.
    const uint32_t flags = PCRE2_UTF | PCRE2_UCP | (matchCase ? 0 : PCRE2_CASELESS);
    pcre2_code* compiled =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.data()), utf8.size(), flags, &code, &offset, nullptr);
    if (!compiled && error) {
        error->message = ErrorText(code);
        error->offset = CharactersBefore(utf8, offset);
    }
    return compiled;
}

} // namespace

// Owns both PCRE2 objects. Either may still be null when a Compile stops halfway, which the free
// functions accept.
struct CPhraseMatcher::CPattern
{
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;

    ~CPattern()
    {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

CPhraseMatcher::CPhraseMatcher() = default;
CPhraseMatcher::~CPhraseMatcher() = default;
CPhraseMatcher::CPhraseMatcher(const CPhraseMatcher&) = default;
CPhraseMatcher& CPhraseMatcher::operator=(const CPhraseMatcher&) = default;

bool CPhraseMatcher::Compile(const std::string& phrase, const CPhraseOptions& options, CPhraseError* error)
{
    m_options = options;
    // The old phrase is dropped before the new one is tried, so after a failure Match answers No
    // instead of matching the previous phrase.
    m_pattern.reset();
    m_phrase.clear();
    m_usable = false;
    const std::u32string decoded = Decode(phrase);
    if (!options.regex) {
        m_phrase = options.matchCase ? decoded : Folded(decoded);
        m_usable = true;
        return true;
    }

    // The pattern as written is checked first, so that a fault's position is one the user can find.
    const std::string utf8 = EncodeUtf8(decoded);
    pcre2_code* plain = CompilePattern(utf8, options.matchCase, error);
    if (!plain) {
        return false;
    }
    auto pattern = std::make_shared<CPattern>();
    if (options.wholeWord) {
        pcre2_code_free(plain);
        // The group keeps alternatives together: without it, in "up|down" the first condition
        // would bind to "up" alone and the last to "down" alone.
        pattern->code = CompilePattern("(?<!\\w)(?:" + utf8 + ")(?!\\w)", options.matchCase, error);
        if (!pattern->code) {
            return false;
        }
    } else {
        pattern->code = plain;
    }
    pattern->context = pcre2_match_context_create(nullptr);
    if (!pattern->context) {
        if (error) {
            error->message = "out of memory";
        }
        return false;
    }
    // A pattern that backtracks without end stops at these limits with an error, which Match
    // reports as GaveUp.
    pcre2_set_match_limit(pattern->context, kMatchLimit);
    pcre2_set_depth_limit(pattern->context, kDepthLimit);
    m_pattern = std::move(pattern);
    m_usable = true;
    return true;
}

EPhraseMatch CPhraseMatcher::Match(const std::string& headline, std::string* whyGaveUp) const
{
    if (!m_usable) {
        return EPhraseMatch::No;
    }
    if (m_pattern) {
        const std::string utf8 = EncodeUtf8(Decode(headline));
        // Created for each call, so matchers that were copied and share one compiled pattern share
        // no match state.
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(m_pattern->code, nullptr);
        if (!data) {
            if (whyGaveUp) {
                *whyGaveUp = "out of memory";
            }
            return EPhraseMatch::GaveUp;
        }
        // The UTF check can be left out because the text was just encoded from decoded code
        // points.
        const int result = pcre2_match(m_pattern->code, reinterpret_cast<PCRE2_SPTR>(utf8.data()), utf8.size(), 0,
                                       PCRE2_NO_UTF_CHECK, data, m_pattern->context);
        pcre2_match_data_free(data);
        if (result >= 0) {
            return EPhraseMatch::Yes;
        }
        // Other negative results, the exceeded limits among them, leave open whether the headline
        // matches, so they are kept apart from No.
        if (result == PCRE2_ERROR_NOMATCH) {
            return EPhraseMatch::No;
        }
        if (whyGaveUp) {
            *whyGaveUp = ErrorText(result);
        }
        return EPhraseMatch::GaveUp;
    }

    // An empty phrase matches every headline, as it always has.
    if (m_phrase.empty()) {
        return EPhraseMatch::Yes;
    }
    const std::u32string decoded = Decode(headline);
    const std::u32string text = m_options.matchCase ? decoded : Folded(decoded);
    // An occurrence that fails the whole-word test does not end the search. For "art" in "start
    // art" the one at 2 follows a "t" and fails; the next, at 6, follows a blank and ends the
    // text, so it matches.
    for (std::size_t at = text.find(m_phrase); at != std::u32string::npos; at = text.find(m_phrase, at + 1)) {
        if (!m_options.wholeWord) {
            return EPhraseMatch::Yes;
        }
        const std::size_t end = at + m_phrase.size();
        const bool startsWord = at == 0 || !IsWordCharacter(text[at - 1]);
        const bool endsWord = end == text.size() || !IsWordCharacter(text[end]);
        if (startsWord && endsWord) {
            return EPhraseMatch::Yes;
        }
    }
    return EPhraseMatch::No;
}

bool CheckPhrase(const std::string& phrase, const CPhraseOptions& options, CPhraseError& error)
{
    // Used only for its error report and then dropped; error stays untouched when the phrase is
    // good.
    CPhraseMatcher matcher;
    return matcher.Compile(phrase, options, &error);
}

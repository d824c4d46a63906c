/*
 * Takes addresses apart and puts them together again by RFC 3986. ResolveLink splits both
 * addresses with Split, chooses each part from the reference or the base, cleans the path through
 * Merge and RemoveDotSegments, and writes the result with Join. IsWebLink uses the same Split to
 * look at scheme and host, while EscapeLink works on the raw text. Nothing is kept between calls.
 */
#include "core/util/Links.h"

#include <cctype>

#include "core/util/AsciiText.h"

namespace {

// The flags tell an absent part from an empty one: "p?" has an empty query and "p" has none, and
// Join must give each back as it was.
struct CUriParts
{
    std::string scheme;
    bool hasAuthority = false;
    std::string authority;
    std::string path;
    bool hasQuery = false;
    std::string query;
    bool hasFragment = false;
    std::string fragment;
};

CUriParts Split(const std::string& text)
{
    CUriParts parts;
    std::size_t pos = 0;
    if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0]))) {
        std::size_t i = 1;
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' ||
                                   text[i] == '-' || text[i] == '.')) {
            ++i;
        }
        // Only a ':' right after the scheme characters makes a scheme; "a/b:c" stops at '/' and
        // stays a path.
        if (i < text.size() && text[i] == ':') {
            parts.scheme = text.substr(0, i);
            parts.scheme = AsciiLowered(parts.scheme);
            pos = i + 1;
        }
    }
    if (text.compare(pos, 2, "//") == 0) {
        parts.hasAuthority = true;
        const std::size_t end = text.find_first_of("/?#", pos + 2);
        parts.authority = text.substr(pos + 2, end == std::string::npos ? std::string::npos : end - pos - 2);
        pos = end == std::string::npos ? text.size() : end;
    }
    const std::size_t pathEnd = text.find_first_of("?#", pos);
    parts.path = text.substr(pos, pathEnd == std::string::npos ? std::string::npos : pathEnd - pos);
    pos = pathEnd == std::string::npos ? text.size() : pathEnd;
    if (pos < text.size() && text[pos] == '?') {
        parts.hasQuery = true;
        const std::size_t end = text.find('#', pos);
        parts.query = text.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        pos = end == std::string::npos ? text.size() : end;
    }
    if (pos < text.size() && text[pos] == '#') {
        parts.hasFragment = true;
        parts.fragment = text.substr(pos + 1);
    }
    return parts;
}

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string input)
{
    // Whole segments move from input to output. For "/a/b/../c" the output reaches "/a/b", then
    // "/../c" becomes "/c" and the output is cut to "/a", giving "/a/c".
    std::string output;
    while (!input.empty()) {
        if (input.compare(0, 3, "../") == 0) {
            input.erase(0, 3);
        } else if (input.compare(0, 2, "./") == 0) {
            input.erase(0, 2);
        } else if (input.compare(0, 3, "/./") == 0) {
            input.erase(0, 2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.compare(0, 4, "/../") == 0 || input == "/..") {
            // The slash is kept as the start of the next segment. With nothing left in the output,
            // a ".." above the root is simply dropped.
            input = input.size() == 3 ? "/" : input.substr(3);
            const std::size_t last = output.rfind('/');
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            input.clear();
        } else {
            // Searching from 1 skips the segment's own leading slash, so at least one character
            // moves and the loop ends.
            const std::size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            output += input.substr(0, next);
            input.erase(0, next);
        }
    }
    return output;
}

// Replaces what follows the last slash of the base path: "/a/b" with "c" gives "/a/c". A base with
// a host and no path needs the added slash, or host and reference would run together.
std::string Merge(const CUriParts& base, const std::string& refPath)
{
    if (base.hasAuthority && base.path.empty()) {
        return "/" + refPath;
    }
    const std::size_t last = base.path.rfind('/');
    return last == std::string::npos ? refPath : base.path.substr(0, last + 1) + refPath;
}

std::string Join(const CUriParts& parts)
{
    std::string out;
    if (!parts.scheme.empty()) {
        out += parts.scheme + ":";
    }
    if (parts.hasAuthority) {
        out += "//" + parts.authority;
    }
    out += parts.path;
    if (parts.hasQuery) {
        out += "?" + parts.query;
    }
    if (parts.hasFragment) {
        out += "#" + parts.fragment;
    }
    return out;
}

} // namespace

std::string ResolveLink(const std::string& base, const std::string& ref)
{
    // Most feed links are absolute already: nothing to resolve when the scheme is lower case and no path
    // segment is "." or "..".
    if ((ref.compare(0, 7, "http://") == 0 || ref.compare(0, 8, "https://") == 0) &&
        ref.find("/.") == std::string::npos) {
        return ref;
    }
    const CUriParts r = Split(ref);
    if (!r.scheme.empty()) {
        CUriParts t = r;
        t.path = RemoveDotSegments(r.path);
        return Join(t);
    }
    const CUriParts b = Split(base);
    if (b.scheme.empty()) {
        return ref;
    }
    CUriParts t;
    t.scheme = b.scheme;
    if (r.hasAuthority) {
        t.hasAuthority = true;
        t.authority = r.authority;
        t.path = RemoveDotSegments(r.path);
        t.hasQuery = r.hasQuery;
        t.query = r.query;
    } else {
        t.hasAuthority = b.hasAuthority;
        t.authority = b.authority;
        if (r.path.empty()) {
            // An empty reference path keeps the base's path as it is: against a base ending in
            // "/a?x", "#f" leads to "/a?x#f" and "?y" to "/a?y".
            t.path = b.path;
            t.hasQuery = r.hasQuery || b.hasQuery;
            t.query = r.hasQuery ? r.query : b.query;
        } else {
            t.path = RemoveDotSegments(r.path[0] == '/' ? r.path : Merge(b, r.path));
            t.hasQuery = r.hasQuery;
            t.query = r.query;
        }
    }
    // The base's fragment does not carry over, even when the reference has none.
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
    return Join(t);
}

bool IsWebLink(const std::string& link)
{
    const CUriParts parts = Split(link);
    if ((parts.scheme != "http" && parts.scheme != "https") || !parts.hasAuthority) {
        return false;
    }
    std::string host = parts.authority;
    // What stands before the last '@' is user information, not host.
    const std::size_t at = host.rfind('@');
    if (at != std::string::npos) {
        host.erase(0, at + 1);
    }
    if (!host.empty() && host[0] == '[') {
        // A bracketed IPv6 host holds colons of its own, so it is settled before the port test;
        // "[]" is too short to hold one.
        return host.find(']') != std::string::npos && host.size() > 2;
    }
    const std::size_t colon = host.find(':');
    return colon != 0 && !host.empty();
}

std::string EscapeLink(const std::string& text)
{
    // Trimming first keeps outer blanks from being escaped into the address.
    return PercentEscaped(AsciiTrimmed(text), EPercentKeep::LinkChars);
}

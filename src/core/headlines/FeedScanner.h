#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/headlines/HeadlineItem.h"

// Page scanners for news feeds: pure functions from the bytes of one fetched feed to its items, in feed
// order, duplicates left in. Parsed with libxml2 in recover mode, no network, no external entity or DTD
// loaded. The declared encoding is honoured; the items' texts come out as stored text (Windows-1252).
// nowUtc decides the time texts ("9:45am" on the same US Eastern day, else "Dec 12").

enum class EFeedKind
{
    Rss, // RSS 2.0 (and 0.9x, 1.0)
    Atom,
    Unknown
};

constexpr std::size_t kFeedBodyCap = 4 * 1024 * 1024; // a larger body is refused unread

// From the document's first element; no parse.
EFeedKind DetectFeedKind(const std::string& body);

CScanResult ScanRss(const std::string& body, const std::string& feedUrl, std::int64_t nowUtc);
CScanResult ScanAtom(const std::string& body, const std::string& feedUrl, std::int64_t nowUtc);
// Detects the kind, then scans; a body that is neither gives no items and an error.
CScanResult ScanFeed(const std::string& body, const std::string& feedUrl, std::int64_t nowUtc);

// An element's text as a headline is stored: HTML tags removed, HTML entities decoded, white space made one
// blank, trimmed, converted to Windows-1252 with controls and bidirectional marks removed.
std::string FeedTextToStored(const std::string& utf8);

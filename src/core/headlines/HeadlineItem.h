#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One headline as a page scanner reads it, before the job looks it up, stores and shows it. Texts are the
// stored encoding (Windows-1252 bytes), cut only where a field bounds what is stored or shown.
struct CHeadlineItem
{
    std::string link;              // absolute http or https address, or empty when the page gave none usable
    std::string headline;          // the text shown and matched against the phrases
    std::string provider;          // the provider text (quote page "source", RSS <source> or channel title)
    std::string timeText;          // what the EST column shows
    std::string itemId;            // feeds: guid, Atom id, else the link; empty for quote page headlines
    std::int64_t publishedUtc = 0; // seconds since the epoch when the page says, else 0
    bool hasTimeOfDay = true;      // quote pages: false for the dated entry that ends the page's news of today
};

// What one page held: its items in page order, and why the scan stopped early when it did.
struct CScanResult
{
    std::vector<CHeadlineItem> items;
    std::string error; // empty when the page was read whole
};

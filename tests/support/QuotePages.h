#pragma once

// Quote headline pages as the site writes them, for the job tests.

#include <cctype>
#include <string>
#include <utility>
#include <vector>

struct CEntry
{
    std::string headline;
    std::string time = "Mon 9:05am";
    std::string source = "Reuters";
    std::string url;
};

inline CEntry At(std::string headline, std::string time = "Mon 9:05am")
{
    CEntry entry;
    entry.headline = std::move(headline);
    entry.time = std::move(time);
    return entry;
}

// Each headline's own article, unless the entry names one; a known headline is stored with it.
inline std::string LinkOf(const std::string& headline)
{
    std::string path;
    for (char c : headline) {
        path += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    }
    return "http://news.example/" + path + ".html";
}

// A quote headline page as the site writes it: a link before the display switch, then one entry per headline.
inline std::string QuotePage(const std::vector<CEntry>& entries)
{
    std::string page = "<html><head><title>Headlines</title></head><body>\n"
                       "<p><a href=\"/q?s=x\">Summary</a> (delayed)</p>\n"
                       "<table><tr><td>Change Display [<a href=\"/q?s=x\">Summary</a> | Headlines]</td></tr></table>\n"
                       "<ul>\n";
    for (const CEntry& entry : entries) {
        std::string url = entry.url.empty() ? LinkOf(entry.headline) : entry.url;
        page += "<li><a href=\"" + url + "\">" + entry.headline + "</a> <font size=-1><b>" + entry.source + "</b> (" +
                entry.time + ")</font></li>\n";
    }
    return page + "</ul>\n<p>Older headlines are kept in the archive.</p>\n</body></html>\n";
}

#pragma once

#include "HeadlineFeed.h"
#include "SiteTypes.h"

#include <cstdint>
#include <string>

class CMarketDirectory;

// The text of every page the site serves. The directory and quote pages keep to the exact forms the
// program's scanners rely on; the comments at each function say which.
namespace SitePages {
inline constexpr const char* VersionText = "Version 1.10";

std::string HtmlEscape(const std::string& text);

// "Cash Flow (mrq)" ends the header row; each sector is "href=" + link + ">" ... "size=-1>" + name + "<";
// "Yahoo! Inc." follows the last one, and no other "href=" stands between the two markers.
std::string SectorIndex(const CMarketDirectory& directory, std::uint64_t seed);

// "<b>Industries<" heads the table; each industry is "ffffee><a\nhref=" + link + ">" ... "size=-1>" + name
// + "<"; then "Yahoo! Inc.".
std::string SectorPage(const CMarketDirectory& directory, const CSiteSector& sector, std::uint64_t seed);

// "<b>Companies" heads the table; each company is "\">" + name + "<" and then "\">" + symbol + "<" (the
// two links of its row); then "Yahoo! Inc.". No other "\">" stands between the two markers.
std::string IndustryPage(const CMarketDirectory& directory, const CSiteIndustry& industry, std::uint64_t seed);

// "Change Display [" ... "]", then per headline: href="URL">text</a> ... <b>source</b> ... (9:05am),
// newest first, and last an older one whose parenthesis holds only a date. scheme and host go into the links.
std::string QuotePage(const CSiteCompany& company, const CHeadlineFeed::CPageView& view, const std::string& host,
                      std::uint64_t seed, const std::string& scheme = "http");
// For a symbol the site does not list: the same frame, no headlines, no link after the "]".
std::string UnknownQuotePage(const std::string& symbol);

std::string ArticlePage(const CSiteCompany& company, const CSiteHeadline& headline, std::uint64_t seed);
std::string FrontPage(const CMarketDirectory& directory);
std::string QuickStartPage();
std::string NotFoundPage(const std::string& path);
} // namespace SitePages

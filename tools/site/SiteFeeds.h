#pragma once

#include "HeadlineFeed.h"
#include "SiteTypes.h"

#include <httplib.h>

#include <ctime>
#include <string>

// The per-symbol news feeds: /rss/<SYMBOL> (RSS 2.0) and /atom/<SYMBOL> (Atom), the headlines of the quote page
// (the listed ones and the dated one, newest first) with links to the article pages. guid and id name the
// headline (symbol and number), so they stay the same from poll to poll and from http to https.
namespace SiteFeeds {
// origin: "http://127.0.0.1:8642", what goes before the paths in the links.
std::string RssFeed(const CSiteCompany& company, const CHeadlineFeed::CPageView& view, const std::string& origin);
std::string AtomFeed(const CSiteCompany& company, const CHeadlineFeed::CPageView& view, const std::string& origin);

// The newest headline's time: the feed's Last-Modified.
std::time_t LastModified(const CHeadlineFeed::CPageView& view);

// Answers with body, or 304 when the request's If-None-Match (first) or If-Modified-Since says the client has
// it; ETag and Last-Modified always; gzip when the request's Accept-Encoding allows it.
void Answer(const httplib::Request& request, httplib::Response& response, const std::string& body,
            const std::string& contentType, std::time_t lastModified);

std::string HttpDate(std::time_t when);
bool ParseHttpDate(const std::string& text, std::time_t& when);
std::string EntityTag(const std::string& body);
bool AcceptsGzip(const std::string& acceptEncoding);
std::string Gzip(const std::string& data);
} // namespace SiteFeeds

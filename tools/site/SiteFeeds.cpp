/*
 * Turns one symbol's headlines into an RSS or Atom document and answers HTTP requests so that
 * clients need not fetch an unchanged document again. A feed is built as one string from a page
 * view, dated by its newest headline. Answer derives a tag from the body it is given, compares
 * that tag or the date with the request's conditions, and replies with 304 or with the body,
 * compressed if the client takes gzip. No state is kept between calls.
 */
#include "SiteFeeds.h"

#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Works in one pass, so the ampersands it writes aren't escaped again. Apostrophes stay as they
// are, which is why attributes built here must use double quotes.
std::string XmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Lower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string IsoDate(std::time_t when)
{
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// An empty path marks a view without an older headline. Where there is one it goes last, which
// keeps the list newest first.
std::vector<CSiteHeadline> Items(const CHeadlineFeed::CPageView& view)
{
    std::vector<CSiteHeadline> items = view.listed;
    if (!view.dated.path.empty())
        items.push_back(view.dated);
    return items;
}

std::string Trim(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Takes a comma-separated list. A leading W/ is dropped because If-None-Match is compared weakly,
// and "*" matches any tag. Splitting at commas can't cut a tag from EntityTag, which holds just
// hex digits between quotes. The quotes take part in the comparison.
bool MatchesTag(const std::string& ifNoneMatch, const std::string& tag)
{
    std::size_t pos = 0;
    while (pos <= ifNoneMatch.size()) {
        std::size_t comma = ifNoneMatch.find(',', pos);
        if (comma == std::string::npos)
            comma = ifNoneMatch.size();
        std::string candidate = Trim(ifNoneMatch.substr(pos, comma - pos));
        if (candidate.rfind("W/", 0) == 0)
            candidate.erase(0, 2);
        if (candidate == "*" || candidate == tag)
            return true;
        pos = comma + 1;
    }
    return false;
}

} // namespace

namespace SiteFeeds {

// The build date is that of the newest headline, not the current time, so the same view gives the
// same text and thus the same tag in Answer. The guid is made from symbol and number, and
// isPermaLink="false" tells readers it isn't an address. Changing its form would make readers take
// old items for new.
std::string RssFeed(const CSiteCompany& company, const CHeadlineFeed::CPageView& view, const std::string& origin)
{
    const std::string self = origin + "/rss/" + company.symbol;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<rss version=\"2.0\" xmlns:atom=\"http://www.w3.org/2005/Atom\">\n<channel>\n<title>" +
                      XmlEscape(company.symbol + ": Headlines for " + company.name + " - Finance") +
                      "</title>\n<link>" + XmlEscape(origin + "/q?s=" + Lower(company.symbol) + "&d=t") +
                      "</link>\n<description>Latest headlines for " + XmlEscape(company.name) +
                      "</description>\n<language>en-US</language>\n<lastBuildDate>" + HttpDate(LastModified(view)) +
                      "</lastBuildDate>\n<atom:link href=\"" + XmlEscape(self) +
                      "\" rel=\"self\" type=\"application/rss+xml\"/>\n";
    for (const CSiteHeadline& headline : Items(view)) {
        out += "<item>\n<title>" + XmlEscape(headline.text) + "</title>\n<link>" + XmlEscape(origin + headline.path) +
               "</link>\n<guid isPermaLink=\"false\">" + headline.symbol + "-" + std::to_string(headline.number) +
               "@tallyvane-site</guid>\n<pubDate>" + HttpDate(headline.published) + "</pubDate>\n<source url=\"" +
               XmlEscape(self) + "\">" + XmlEscape(headline.source) + "</source>\n</item>\n";
    }
    return out + "</channel>\n</rss>\n";
}

// Carries the same items as RssFeed, with ISO dates in place of HTTP ones. An entry's published
// and updated times are equal, since a headline has just one time.
std::string AtomFeed(const CSiteCompany& company, const CHeadlineFeed::CPageView& view, const std::string& origin)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
                      "<title>" +
                      XmlEscape(company.symbol + ": Headlines for " + company.name + " - Finance") +
                      "</title>\n<id>tag:tallyvane-site,2026:" + company.symbol + "</id>\n<updated>" +
                      IsoDate(LastModified(view)) + "</updated>\n<link rel=\"self\" href=\"" +
                      XmlEscape(origin + "/atom/" + company.symbol) + "\"/>\n<link rel=\"alternate\" href=\"" +
                      XmlEscape(origin + "/q?s=" + Lower(company.symbol) + "&d=t") +
                      "\"/>\n<author><name>Finance</name></author>\n";
    for (const CSiteHeadline& headline : Items(view)) {
        out += "<entry>\n<title>" + XmlEscape(headline.text) + "</title>\n<link rel=\"alternate\" href=\"" +
               XmlEscape(origin + headline.path) + "\"/>\n<id>tag:tallyvane-site,2026:" + headline.symbol + "/" +
               std::to_string(headline.number) + "</id>\n<published>" + IsoDate(headline.published) +
               "</published>\n<updated>" + IsoDate(headline.published) + "</updated>\n<source><title>" +
               XmlEscape(headline.source) + "</title></source>\n</entry>\n";
    }
    return out + "</feed>\n";
}

std::time_t LastModified(const CHeadlineFeed::CPageView& view)
{
    std::time_t newest = view.dated.published;
    for (const CSiteHeadline& headline : view.listed)
        newest = std::max(newest, headline.published);
    return newest;
}

void Answer(const httplib::Request& request, httplib::Response& response, const std::string& body,
            const std::string& contentType, std::time_t lastModified)
{
    const std::string tag = EntityTag(body);
    response.set_header("ETag", tag);
    response.set_header("Last-Modified", HttpDate(lastModified));
    response.set_header("Vary", "Accept-Encoding");
    bool fresh = false;
    // The date counts only without an If-None-Match, even when that one doesn't match, as HTTP
    // demands: dates have whole seconds and can miss a change. A date that can't be parsed leads
    // to the full answer; one equal to lastModified counts as fresh.
    if (request.has_header("If-None-Match")) {
        fresh = MatchesTag(request.get_header_value("If-None-Match"), tag);
    } else if (request.has_header("If-Modified-Since")) {
        std::time_t since = 0;
        fresh = ParseHttpDate(request.get_header_value("If-Modified-Since"), since) && lastModified <= since;
    }
    if (fresh) {
        response.status = 304;
        return;
    }
    if (AcceptsGzip(request.get_header_value("Accept-Encoding"))) {
        response.set_header("Content-Encoding", "gzip");
        response.set_content(Gzip(body), contentType.c_str());
    } else {
        response.set_content(body, contentType.c_str());
    }
}

// Uses its own English tables because the day and month names of strftime follow the locale, while
// HTTP fixes them.
std::string HttpDate(std::time_t when)
{
    std::tm utc{};
    gmtime_r(&when, &utc);
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday,
                  kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// Accepts the form HttpDate writes; the older HTTP date forms fail where a comma must follow three
// weekday letters. The weekday itself isn't compared with the date. On failure when is left
// untouched.
bool ParseHttpDate(const std::string& text, std::time_t& when)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char weekday[4] = {};
    char month[4] = {};
    int day = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (std::sscanf(text.c_str(), "%3s, %d %3s %d %d:%d:%d GMT", weekday, &day, month, &year, &hour, &minute,
                    &second) != 7)
        return false;
    int monthIndex = -1;
    for (int i = 0; i < 12; ++i)
        if (std::strcmp(month, kMonths[i]) == 0)
            monthIndex = i;
    if (monthIndex < 0 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = monthIndex;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // timegm reads the fields as UTC, where mktime would apply the local time zone. A leap second,
    // 60, is carried into the next minute.
    when = timegm(&utc);
    return true;
}

// The 64-bit product wraps on overflow, as FNV-1a needs. The tag is 16 hex digits with leading
// zeros, inside the double quotes that HTTP requires.
std::string EntityTag(const std::string& body)
{
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for (unsigned char c : body) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char text[24];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return text;
}

// The first gzip entry decides: "br, gzip;q=0.5" gives true and "gzip;q=0" false, since a quality
// of 0 means refused. With no such entry, or an empty header, Answer sends the body plain.
bool AcceptsGzip(const std::string& acceptEncoding)
{
    std::size_t pos = 0;
    while (pos < acceptEncoding.size()) {
        std::size_t comma = acceptEncoding.find(',', pos);
        if (comma == std::string::npos)
            comma = acceptEncoding.size();
        const std::string part = acceptEncoding.substr(pos, comma - pos);
        const std::size_t semi = part.find(';');
        const std::string coding = Lower(Trim(part.substr(0, semi)));
        if (coding == "gzip" || coding == "x-gzip") {
            if (semi == std::string::npos)
                return true;
            const std::string params = Lower(part.substr(semi + 1));
            const std::size_t q = params.find("q=");
            return q == std::string::npos || std::strtod(params.c_str() + q + 2, nullptr) > 0.0;
        }
        pos = comma + 1;
    }
    return false;
}

std::string Gzip(const std::string& data)
{
    z_stream stream{};
    // 15 + 16: a gzip wrapper rather than zlib's own.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    // deflateBound gives an upper limit for the compressed size, so a single deflate call with
    // Z_FINISH has room to finish. The string is then cut to the bytes written.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace SiteFeeds

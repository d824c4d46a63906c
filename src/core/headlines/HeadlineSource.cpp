/*
 * Translates a source's kind to and from its stored name, fills a URL template for one symbol, and
 * builds the preset sources. Both translations walk the same table, so a kind added there is known
 * in both directions.
 */
#include "core/headlines/HeadlineSource.h"

#include "core/util/AsciiText.h"

namespace {
void ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    // The search goes on behind the inserted text, so a placeholder inside the replacement is not
    // expanded again by this call and the loop ends.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

struct CKindName
{
    ESourceKind kind;
    const char* name;
};
const CKindName kKindNames[] = {
    {ESourceKind::QuotePage, "quote"},
    {ESourceKind::Rss, "rss"},
    {ESourceKind::Atom, "atom"},
    {ESourceKind::Detect, "detect"},
};
} // namespace

const char* SourceKindName(ESourceKind kind)
{
    for (const CKindName& entry : kKindNames) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    return "detect";
}

ESourceKind SourceKindFromName(const std::string& name)
{
    for (const CKindName& entry : kKindNames) {
        if (name == entry.name) {
            return entry.kind;
        }
    }
    // The comparison above is exact, so "RSS" in capitals ends here too.
    return ESourceKind::Detect;
}

std::string ExpandSourceUrl(const std::string& urlTemplate, const std::string& symbol, const std::string& quoteHost)
{
    std::string url = urlTemplate;
    ReplaceAll(url, "{quotehost}", quoteHost);
    // The case is changed before the escaping, so that only the symbol's own letters are touched
    // and not the hex digits of an escape. The host above goes in as configured, unescaped.
    ReplaceAll(url, "{symbol_lower}", PercentEscaped(AsciiLowered(symbol), EPercentKeep::Unreserved));
    ReplaceAll(url, "{SYMBOL}", PercentEscaped(AsciiUppered(symbol), EPercentKeep::Unreserved));
    ReplaceAll(url, "{symbol}", PercentEscaped(symbol, EPercentKeep::Unreserved));
    return url;
}

std::vector<CHeadlineSource> DefaultHeadlineSources()
{
    return {
        {"Quote page", "http://{quotehost}/q?s={symbol}&d=t", ESourceKind::QuotePage, true, 0},
        {"Bundled site RSS", "http://{quotehost}/rss/{SYMBOL}", ESourceKind::Rss, false, 0},
        {"SEC EDGAR filings",
         "https://www.sec.gov/cgi-bin/browse-edgar?action=getcompany&CIK={symbol}&type=8-K&dateb=&owner=include&"
         "count=40&output=atom",
         ESourceKind::Atom, false, 0},
        {"Finance headlines", "https://feeds.finance.yahoo.com/rss/2.0/headline?s={symbol}&region=US&lang=en-US",
         ESourceKind::Rss, false, 0},
        {"Nasdaq", "https://www.nasdaq.com/feed/rssoutbound?symbol={symbol}", ESourceKind::Rss, false, 0},
        {"News search", "https://news.google.com/rss/search?q={symbol}+stock&hl=en-US&gl=US&ceid=US:en",
         ESourceKind::Rss, false, 0},
    };
}

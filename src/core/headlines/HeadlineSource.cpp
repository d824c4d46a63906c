#include "core/headlines/HeadlineSource.h"

#include <cctype>

namespace {
std::string Escaped(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string Cased(std::string text, int (*convert)(int))
{
    for (char& c : text) {
        c = static_cast<char>(convert(static_cast<unsigned char>(c)));
    }
    return text;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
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
    return ESourceKind::Detect;
}

std::string ExpandSourceUrl(const std::string& urlTemplate, const std::string& symbol, const std::string& quoteHost)
{
    std::string url = urlTemplate;
    ReplaceAll(url, "{quotehost}", quoteHost);
    ReplaceAll(url, "{symbol_lower}", Escaped(Cased(symbol, std::tolower)));
    ReplaceAll(url, "{SYMBOL}", Escaped(Cased(symbol, std::toupper)));
    ReplaceAll(url, "{symbol}", Escaped(symbol));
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

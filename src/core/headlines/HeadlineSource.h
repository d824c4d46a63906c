#pragma once

#include <string>
#include <vector>

// Where the headline job reads a security's headlines: a URL template and the kind of page it names.
enum class ESourceKind
{
    QuotePage,
    Rss,
    Atom,
    Detect, // RSS or Atom, told from the content
};

struct CHeadlineSource
{
    std::string name;
    // "{symbol}" is the symbol as listed, "{SYMBOL}" upper case, "{symbol_lower}" lower case, each escaped for
    // a URL; "{quotehost}" is the configured quote host.
    std::string urlTemplate;
    ESourceKind kind = ESourceKind::Detect;
    bool enabled = false;
    int minIntervalSeconds = 0; // between two requests for the same symbol; 0 leaves it to the host's rule
};

// The names stored in the Kind column.
const char* SourceKindName(ESourceKind kind);
// Unknown names read as Detect.
ESourceKind SourceKindFromName(const std::string& name);

std::string ExpandSourceUrl(const std::string& urlTemplate, const std::string& symbol, const std::string& quoteHost);

// What a new database holds: the quote page (on), the bundled site's feed (off), the public presets (off).
std::vector<CHeadlineSource> DefaultHeadlineSources();

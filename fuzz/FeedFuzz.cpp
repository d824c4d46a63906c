// The RSS and Atom scanners on any bytes, each kind forced as well as detected.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/headlines/FeedScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::string url = "http://127.0.0.1:8642/rss/IBM";
    const std::int64_t now = 1700000000;
    ScanFeed(body, url, now);
    ScanRss(body, url, now);
    ScanAtom(body, url, now);
    FeedTextToStored(body);
    return 0;
}

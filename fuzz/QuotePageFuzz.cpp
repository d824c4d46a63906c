// The quote page scanner on any bytes: it must end, stay within the page and keep its fields within their sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/headlines/QuotePageScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    const CScanResult result = ScanQuotePage(page);
    for (const CHeadlineItem& item : result.items) {
        if (item.link.size() >= CQuotePageScanner::kLinkCapacity ||
            item.headline.size() >= CQuotePageScanner::kHeadlineCapacity) {
            std::abort();
        }
    }
    return 0;
}

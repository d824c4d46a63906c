// The quote page scanner on any bytes: it must end, stay within the page and keep its fields within their sizes,
// and its runs of steps must find what one step at a time finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/headlines/QuotePageScanner.h"

namespace {
bool SameItem(const CHeadlineItem& a, const CHeadlineItem& b)
{
    return a.link == b.link && a.headline == b.headline && a.provider == b.provider && a.timeText == b.timeText &&
           a.hasTimeOfDay == b.hasTimeOfDay;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    const CScanResult result = ScanQuotePage(page);
    CQuotePageScanner scanner;
    scanner.Start(page.c_str(), static_cast<int>(page.size()));
    std::size_t found = 0;
    for (EQuoteStep step = EQuoteStep::Scanning; step != EQuoteStep::PageEnd;) {
        step = scanner.Step();
        if (step == EQuoteStep::Item) {
            if (found >= result.items.size() || !SameItem(scanner.Item(), result.items[found++])) {
                std::abort();
            }
        }
    }
    if (found != result.items.size()) {
        std::abort();
    }
    for (const CHeadlineItem& item : result.items) {
        if (item.link.size() >= CQuotePageScanner::kLinkCapacity ||
            item.headline.size() >= CQuotePageScanner::kHeadlineCapacity) {
            std::abort();
        }
    }
    return 0;
}

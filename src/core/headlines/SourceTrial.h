#pragma once

#include <cstdint>
#include <string>

#include "core/headlines/HeadlineSource.h"
#include "core/web/PageSession.h"

// What one trial of a source gave: how many items its page held, or why none could be read.
struct CTrialResult
{
    bool ok = false;
    int items = 0;
    std::string url;  // the address asked for
    std::string text; // for people: "Read 12 items from ..." or the exact failure
};

// One fetch of one source for one symbol, as the headline job would make it, scanned but neither stored nor
// shown. The transfer runs on the session's worker thread; the session wakes services.waker when it ends.
class CSourceTrial final
{
public:
    CSourceTrial(const CPageSessionServices& services, std::string userAgent);

    void Begin(const CHeadlineSource& source, const std::string& symbol, const std::string& quoteHost);
    bool Pending() const;
    bool Finished() const;
    // Waits when the transfer has not finished. nowUtc decides the feeds' time texts, as in a Run.
    CTrialResult End(std::int64_t nowUtc);

private:
    CPageSession m_session;
    std::string m_userAgent;
    ESourceKind m_kind = ESourceKind::Detect;
    std::string m_url;
};

// "HTTP 503 from http://...", "Timed out: ...", for a fetch that gave no page.
std::string DescribeFetchFailure(const CFetchResult& result, const std::string& url);
// "Read 1 item from ...", "Read 3 items from ..., then: XML error at line 9: ...".
std::string DescribeScan(int items, const std::string& error, const std::string& url);

/*
 * Tries one source by fetching its page for one symbol, scanning the body and wording the outcome
 * for people. Begin expands the address and starts the transfer, Pending and Finished report on
 * it, and End collects the result, so Begin must come first. The kind and address that Begin keeps
 * tell End which scanner to use and what address to name.
 */
#include "core/headlines/SourceTrial.h"

#include "core/headlines/FeedScanner.h"
#include "core/headlines/QuotePageScanner.h"

namespace {
// Types without a q value weigh 1, so the two feed types are preferred over plain XML at 0.9; the
// wildcard at 0.8 still accepts a feed served under another type.
const char* const kFeedAccept = "application/rss+xml, application/atom+xml, application/xml;q=0.9, text/xml;q=0.9, "
                                "*/*;q=0.8";

CScanResult ScanBody(ESourceKind kind, const std::string& body, const std::string& url, std::int64_t nowUtc)
{
    switch (kind) {
    case ESourceKind::Rss:
        return ScanRss(body, url, nowUtc);
    case ESourceKind::Atom:
        return ScanAtom(body, url, nowUtc);
    case ESourceKind::Detect:
        return ScanFeed(body, url, nowUtc);
    case ESourceKind::QuotePage:
        break;
    }
    // Reached only by the quote page, whose scanner takes neither the address nor the time.
    return ScanQuotePage(body);
}

std::string WithDetail(const std::string& head, const std::string& detail)
{
    return detail.empty() ? head : head + ": " + detail;
}
} // namespace

// m_session is declared before m_userAgent and so is initialised first, reading userAgent before
// the move empties it; the member order must stay that way.
CSourceTrial::CSourceTrial(const CPageSessionServices& services, std::string userAgent)
    : m_session(userAgent, services), m_userAgent(std::move(userAgent))
{
}

void CSourceTrial::Begin(const CHeadlineSource& source, const std::string& symbol, const std::string& quoteHost)
{
    m_kind = source.kind;
    m_url = ExpandSourceUrl(source.urlTemplate, symbol, quoteHost);
    CFetchRequest request;
    request.url = m_url;
    request.userAgent = m_userAgent;
    if (source.kind != ESourceKind::QuotePage) {
        // As a Run asks for a feed; the quote page keeps its plain GET without redirections.
        request.followRedirects = true;
        request.acceptCompressed = true;
        request.accept = kFeedAccept;
        request.maxBodyBytes = kFeedBodyCap;
    }
    m_session.BeginFetch(request);
}

bool CSourceTrial::Pending() const
{
    return m_session.FetchPending();
}

bool CSourceTrial::Finished() const
{
    return m_session.FetchFinished();
}

CTrialResult CSourceTrial::End(std::int64_t nowUtc)
{
    CTrialResult trial;
    trial.url = m_url;
    // EndFetch comes first because LastResult is read after it. On failure ok stays false and
    // items 0.
    if (!m_session.EndFetch() || m_session.LastResult().outcome != EFetchOutcome::Ok) {
        trial.text = DescribeFetchFailure(m_session.LastResult(), m_url);
        return trial;
    }
    const CScanResult scan = ScanBody(m_kind, m_session.Body(), m_url, nowUtc);
    trial.items = static_cast<int>(scan.items.size());
    // A scan that breaks off midway keeps its count: three items and then an error give items 3
    // with ok false.
    trial.ok = scan.error.empty();
    trial.text = DescribeScan(trial.items, scan.error, m_url);
    return trial;
}

std::string DescribeFetchFailure(const CFetchResult& result, const std::string& url)
{
    switch (result.outcome) {
    case EFetchOutcome::Ok:
        return "Read from " + url;
    case EFetchOutcome::NotModified:
        return "HTTP 304 (not modified) from " + url;
    case EFetchOutcome::NotFound:
    case EFetchOutcome::HttpError:
        return "HTTP " + std::to_string(result.httpStatus) + " from " + url;
    case EFetchOutcome::ResolveFailed:
        return WithDetail("Cannot resolve the host of " + url, result.error);
    case EFetchOutcome::ConnectFailed:
        return WithDetail("Cannot connect to " + url, result.error);
    case EFetchOutcome::TimedOut:
        return WithDetail("Timed out asking " + url, result.error);
    case EFetchOutcome::TooLarge:
        return WithDetail("Refused " + url, result.error);
    case EFetchOutcome::Failed:
        break;
    }
    return WithDetail("Failed to fetch " + url, result.error);
}

std::string DescribeScan(int items, const std::string& error, const std::string& url)
{
    // Only exactly 1 takes the singular, so an empty page reads "Read 0 items".
    std::string text = "Read " + std::to_string(items) + (items == 1 ? " item" : " items") + " from " + url;
    return error.empty() ? text : text + ", then: " + error;
}

#include "core/headlines/SectorThread.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/app/JobCodes.h"
#include "core/app/JobContext.h"
#include "core/app/NoConnection.h"
#include "core/headlines/FeedScanner.h"
#include "core/headlines/SectorNames.h"
#include "core/storage/Statements.h"
#include "core/storage/TableOps.h"
#include "core/util/AsciiText.h"
#include "core/web/PageSession.h"
#include "core/web/PolitenessGate.h"

namespace {

constexpr int kFieldLimit = 63; // sector, phrase sector and agent name fields hold 63 characters

std::string CutTo(std::string text, std::size_t limit)
{
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

bool IsWebLink(const std::string& link)
{
    const auto starts = [&](const char* scheme) {
        return link.size() > std::strlen(scheme) && AsciiStartsWithNoCase(link, scheme);
    };
    return starts("http://") || starts("https://");
}

constexpr const char* kFeedAccept =
    "application/rss+xml, application/atom+xml, application/xml;q=0.9, text/xml;q=0.9, */*;q=0.8";

} // namespace

CSectorThread::CSectorThread(CJobContext& context, CHeadlineCounters& counters)
    : m_context(context), m_counters(counters), m_store(context.db)
{
}

CPolitenessGate& CSectorThread::Gate()
{
    return m_context.GateOr(m_ownGate);
}

std::int64_t CSectorThread::SleepMs() const
{
    if (m_writer && m_writer->HasStored()) {
        return 0;
    }
    if (m_state != EHeadlineState::Request || m_sleepUntilMs == 0 || (m_session && m_session->FetchPending())) {
        return 0;
    }
    const CPolitenessGate* gate = m_context.gate ? m_context.gate : m_ownGate.get();
    const std::int64_t sleepMs = gate ? std::max<std::int64_t>(0, m_sleepUntilMs - gate->NowMs()) : 0;
    return m_desk ? std::min(sleepMs, m_desk->MsUntilPoll()) : sleepMs;
}

CSectorThread::~CSectorThread() = default;

int CSectorThread::State() const
{
    return m_state == EHeadlineState::ScanQuotePage ? static_cast<int>(m_scanner.State()) : static_cast<int>(m_state);
}

bool CSectorThread::WaitingForTransfer() const
{
    // A full store's thread wakes the job with its next commit.
    if (m_state == EHeadlineState::Store) {
        return m_writer && m_writer->Full();
    }
    if (m_writer && m_writer->HasStored()) {
        return false;
    }
    // A request made while a page is scanned is not waited for until the page is done.
    return m_state == EHeadlineState::Request && m_session && m_session->FetchPending() && !m_session->FetchFinished();
}

void CSectorThread::OnStop()
{
    if (m_queuedOrigin && m_session->DropQueued()) {
        AskQueuedPageNext();
    }
}

bool CSectorThread::TransfersEnded() const
{
    return !m_session || m_session->TransfersEnded();
}

void CSectorThread::Step()
{
    switch (m_state) {
    case EHeadlineState::SetUp:
        SetUp();
        break;
    case EHeadlineState::Connect:
        Connect();
        break;
    case EHeadlineState::LoadSecurities:
        LoadSecurities();
        break;
    case EHeadlineState::LoadPhrases:
        LoadPhrases();
        break;
    case EHeadlineState::LoadSources:
        LoadSources();
        break;
    case EHeadlineState::Request:
        RequestPage();
        break;
    case EHeadlineState::ReadPage:
        ReadPage();
        break;
    case EHeadlineState::ScanQuotePage:
        ScanQuotePage();
        break;
    case EHeadlineState::ScanFeed:
        ScanFeed();
        break;
    case EHeadlineState::NextFeedItem:
        NextFeedItem();
        break;
    case EHeadlineState::NewsValue:
        ComputeNewsValue();
        break;
    case EHeadlineState::LookUp:
        LookUpHeadline();
        break;
    case EHeadlineState::Store:
        StorePage();
        break;
    case EHeadlineState::CustomRow:
        AddCustomRow();
        break;
    case EHeadlineState::MainRow:
        AddMainRow();
        break;
    case EHeadlineState::MatchPhrases:
        MatchPhrases();
        break;
    case EHeadlineState::FollowedRow:
        ShowFollowedRow();
        break;
    }
}

void CSectorThread::SetUp()
{
    if (!m_page) {
        m_page.reset(new char[kPageSize]());
    }
    m_sector = m_context.db.ReadPrefsSector();
    if (m_context.StorePaused()) {
        return;
    }
    if (m_sector.empty()) {
        m_sector = kDefaultSector;
    }
    if (!m_session) {
        m_session = std::make_unique<CPageSession>(CutTo(m_sector + " Sector Thread", kFieldLimit),
                                                   m_context.SessionServices());
    }
    // A set-up walks the securities afresh: the addresses it held are the others' to take meanwhile.
    if (m_desk) {
        m_desk->ReleaseLeases();
    } else if (m_context.shareStore) {
        m_desk = std::make_unique<CDeskShare>(m_context.db, Gate(),
                                              static_cast<std::int64_t>(m_context.settings.leaseSeconds) * 1000);
        m_store.SetStoredBy(m_desk->CopyId());
    }
    m_state = EHeadlineState::Connect;
}

void CSectorThread::Connect()
{
    m_session->Connect("http://" + m_context.settings.quoteHost);
    m_state = EHeadlineState::LoadSecurities;
}

void CSectorThread::LoadSecurities()
{
    m_custom = IsCustomSector(m_sector);
    std::vector<std::string> withoutNews;
    if (m_custom) {
        m_securities = m_context.db.ReadTexts(Sql::kCustomForJob, {}, 1, Sql::kSymbolCapacity);
        withoutNews = m_context.db.ReadTexts(Sql::kCustomWithoutNews, {}, 1, Sql::kSymbolCapacity);
    } else {
        m_securities = m_context.db.ReadTexts(Sql::kSecuritiesOfSector, {m_sector}, 4, Sql::kSymbolCapacity);
        withoutNews = m_context.db.ReadTexts(Sql::kSectorSecuritiesWithoutNews, {m_sector}, 1, Sql::kSymbolCapacity);
    }
    for (std::string& symbol : withoutNews) {
        symbol = AsciiUppered(symbol);
    }
    m_store.LearnSymbolsWithoutNews(std::move(withoutNews));
    if (m_context.StorePaused()) {
        return;
    }
    m_securityCursor = 0;
    m_symbol.clear();
    m_sourceCursor = 0;
    if (!m_securities.empty()) {
        m_state = EHeadlineState::LoadPhrases;
        return;
    }
    m_context.prompter.Message(m_custom
                                   ? "No securities found in the Database. Add securities into the Custom Dialog first."
                                   : "Cannot Proceed. No securities found in the Database.",
                               EPromptIcon::Stop);
    m_state = EHeadlineState::SetUp;
    m_context.jobs.SetJobCode(kJobNone);
}

void CSectorThread::LoadPhrases()
{
    // The phrases of the active notification sector are matched, whatever sector is gathered.
    std::string phraseSector = CutTo(m_context.profile.GetString("Notification", "Sector", ""), kFieldLimit);
    if (phraseSector.empty()) {
        phraseSector = m_context.db.ReadPrefsSector();
    }
    m_phrases = LoadPhraseRules(m_context.db, phraseSector, m_context.log);
    if (m_context.StorePaused()) {
        return;
    }
    m_phraseCursor = 0;
    m_state = EHeadlineState::LoadSources;
}

void CSectorThread::LoadSources()
{
    m_providers = CSourceFilter(ReadSourceUse(m_context.profile),
                                m_context.db.ReadTexts(Sql::kSourcesForJob, {}, 1, Sql::kSourceCapacity));
    ReadSources();
}

void CSectorThread::ReadSources()
{
    std::vector<CHeadlineSource> sources = LoadHeadlineSources(m_context.db);
    if (m_context.StorePaused()) {
        return;
    }
    m_readSourcesAgain = false;
    m_headlineSources.clear();
    for (const CHeadlineSource& source : sources) {
        if (source.enabled) {
            m_headlineSources.push_back(source);
        }
    }
    m_requestOrigin.source = nullptr;
    m_pageOrigin.source = nullptr;
    m_sourceCursor = 0;
    if (!m_headlineSources.empty()) {
        m_state = EHeadlineState::Request;
        return;
    }
    m_context.prompter.Message("Cannot Proceed. No headline source is switched on.", EPromptIcon::Stop);
    m_state = EHeadlineState::SetUp;
    m_context.jobs.SetJobCode(kJobNone);
}

void CSectorThread::RequestPage()
{
    if (ShowStored() || FollowOthers()) {
        return;
    }
    if (!m_session->FetchPending()) {
        if (m_securities.empty()) {
            m_state = EHeadlineState::SetUp;
            return;
        }
        if (m_readSourcesAgain) {
            ReadSources();
            if (m_readSourcesAgain || m_state != EHeadlineState::Request) {
                return;
            }
        }
        if (!BeginNextRequest()) {
            return;
        }
    }
    if (!m_session->FetchFinished()) {
        return;
    }
    EndRequest();
}

bool CSectorThread::BeginNextRequest(bool behindPending)
{
    CPolitenessGate& gate = Gate();
    std::int64_t now = gate.NowMs();
    std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
    std::string waitText;
    const std::string symbolBefore = m_symbol;
    const std::size_t securityCursorBefore = m_securityCursor;
    const std::size_t sourceCursorBefore = m_sourceCursor;
    // A page read again is asked for next, whatever was asked for while it was scanned.
    const CPageOrigin* askNext = m_askNext.empty() ? nullptr : &m_askNext.front();
    if (askNext && askNext->security < m_securities.size() && askNext->sourceIndex < m_headlineSources.size()) {
        m_symbol = m_securities[askNext->security];
        m_securityCursor = askNext->security + 1;
        m_sourceCursor = askNext->sourceIndex;
    }
    // Every security and source once at most: one that must wait is passed over for the next.
    const std::size_t pairs = m_securities.size() * m_headlineSources.size();
    for (std::size_t tried = 0; tried < pairs; ++tried) {
        if (m_symbol.empty() || m_sourceCursor >= m_headlineSources.size()) {
            if (m_securityCursor >= m_securities.size()) {
                m_securityCursor = 0;
            }
            m_symbol = m_securities[m_securityCursor++];
            m_sourceCursor = 0;
        }
        CPageOrigin origin{m_symbol, &m_headlineSources[m_sourceCursor], m_securityCursor - 1, m_sourceCursor,
                           askNext && askNext->retrying};
        ++m_sourceCursor;
        const std::int64_t sameUrlMs = static_cast<std::int64_t>(origin.source->minIntervalSeconds) * 1000;
        // The quote page is asked for by the lower-case symbol, a feed by the symbol as listed.
        const std::string url =
            ExpandSourceUrl(origin.source->urlTemplate, origin.IsFeed() ? m_symbol : AsciiLowered(m_symbol),
                            m_context.settings.quoteHost);
        std::int64_t at = gate.EarliestFor(url, sameUrlMs);
        // Read after the gate's answer, which is never earlier than its own clock: a due request is not held back
        // because the clock ticked meanwhile.
        now = gate.NowMs();
        if (behindPending && (at > now || !gate.KeepsNothingApart(url, sameUrlMs) ||
                              (m_desk && !m_desk->MayFetch(url)) || !gate.NoteSent(url))) {
            m_symbol = symbolBefore;
            m_securityCursor = securityCursorBefore;
            m_sourceCursor = sourceCursorBefore;
            return false;
        }
        // Another copy sharing the store fetches an address it holds; one that has the host's turn holds it back.
        if (!behindPending && at <= now && m_desk && !m_desk->MayFetch(url)) {
            continue;
        }
        if (!behindPending && at <= now && !gate.NoteSent(url)) {
            at = gate.EarliestFor(url, sameUrlMs);
        }
        if (at > now) {
            if (at < earliest) {
                earliest = at;
                waitText = gate.WaitText(url, sameUrlMs);
            }
            continue;
        }
        m_sleepUntilMs = 0;
        ShowWait("");
        if (askNext) {
            m_askNext.pop_front();
        }

        CFetchRequest request;
        request.url = url;
        if (origin.IsFeed()) {
            request.followRedirects = true;
            request.acceptCompressed = true;
            request.userAgent = m_context.settings.feedUserAgent;
            request.accept = kFeedAccept;
            request.maxBodyBytes = kFeedBodyCap;
            const auto validators = m_context.db.ReadRows(Sql::kFeedStateRead, {url}, {1, 2},
                                                          {Sql::kFeedValidatorCapacity, Sql::kFeedValidatorCapacity});
            if (!validators.empty()) {
                request.ifNoneMatch = validators.front()[0];
                request.ifModifiedSince = validators.front()[1];
            }
        }
        origin.url = url;
        if (behindPending) {
            m_queuedOrigin = std::move(origin);
            m_session->QueueFetch(request);
        } else {
            m_requestOrigin = std::move(origin);
            ShowRequestSymbol();
            m_session->BeginFetch(request);
        }
        return true;
    }
    // While the other copies hold every address, the job wakes for the next poll of what they stored.
    if (m_desk) {
        earliest = std::min(earliest, now + std::max<std::int64_t>(1, m_desk->MsUntilPoll()));
    }
    m_sleepUntilMs = std::max<std::int64_t>(earliest, now + 1);
    ShowWait(waitText);
    return false;
}

void CSectorThread::ShowRequestSymbol()
{
    m_symbolStatusText = " " + m_requestOrigin.symbol;
    m_context.status.SetPaneText(1, m_symbolStatusText);
}

void CSectorThread::AskQueuedPageNext()
{
    if (m_queuedOrigin && !AskedNext(*m_queuedOrigin)) {
        m_askNext.push_back(std::move(*m_queuedOrigin));
    }
    m_queuedOrigin.reset();
}

CSectorThread::CPageOrigin* CSectorThread::AskedNext(const CPageOrigin& origin)
{
    for (CPageOrigin& asked : m_askNext) {
        if (asked.security == origin.security && asked.sourceIndex == origin.sourceIndex) {
            return &asked;
        }
    }
    return nullptr;
}

void CSectorThread::ShowWait(const std::string& text)
{
    // The status message pane, wide enough for a host and a time; cleared once requests leave again.
    if (text != m_waitText) {
        m_waitText = text;
        m_context.status.SetStatusText(text);
    }
}

void CSectorThread::EndRequest()
{
    const bool answered = m_session->EndFetch();
    const CFetchResult& result = m_session->LastResult();
    const CPageOrigin origin = std::move(m_requestOrigin);
    const std::string& url = origin.url;
    if (m_queuedOrigin && m_session->FetchPending()) {
        m_requestOrigin = std::move(*m_queuedOrigin);
        m_queuedOrigin.reset();
        ShowRequestSymbol();
    } else if (m_queuedOrigin) {
        AskQueuedPageNext();
    }
    Gate().NoteAnswer(url, result.httpStatus, result.retryAfter);
    // A failed request leaves the state at Request: the next step asks for the next page.
    if (!origin.IsFeed()) {
        if (answered) {
            m_pageOrigin = origin;
            m_state = EHeadlineState::ReadPage;
        } else {
            StopJobWhenOffline(result, m_context.prompter, m_context.jobs);
        }
        return;
    }
    // A feed host that cannot be resolved is backed off by the gate like any failing host; 304: nothing new.
    if (result.outcome != EFetchOutcome::Ok) {
        return;
    }
    if (!result.etag.empty() || !result.lastModified.empty()) {
        Write(Sql::kFeedStateDelete, {url});
        Write(Sql::kFeedStateInsert, {url, result.etag, result.lastModified});
    }
    m_feedUrl = result.effectiveUrl.empty() ? url : result.effectiveUrl;
    m_pageOrigin = origin;
    m_state = EHeadlineState::ReadPage;
}

void CSectorThread::ReadPage()
{
    m_store.BeginLookups();
    ++m_counters.pagesRead;
    m_pagesReadText = std::to_string(m_counters.pagesRead) + " Pages Read";
    m_context.status.SetPaneText(2, m_pagesReadText);
    if (IsFeed()) {
        m_state = EHeadlineState::ScanFeed;
        return;
    }
    std::memset(m_page.get(), 0, kPageSize);
    const int length = m_session->Read(m_page.get(), kPageSize);
    m_scanner.Start(m_page.get(), length);
    m_state = EHeadlineState::ScanQuotePage;
    Prefetch();
}

void CSectorThread::Prefetch()
{
    // The page is in the job's own buffer now (a feed's items parsed), so the session's is free: the next requests
    // run on its worker thread while this page is scanned. The second leaves without waiting for this thread to
    // take the first's page, which took as long as the transfer from a site close by.
    if (m_readSourcesAgain || m_securities.empty()) {
        return;
    }
    if (!m_session->FetchPending()) {
        BeginNextRequest();
    }
    if (m_session->FetchPending() && !m_queuedOrigin) {
        BeginNextRequest(true);
    }
}

void CSectorThread::ScanFeed()
{
    const std::string& body = m_session->Body();
    const std::int64_t now = m_context.clock.Now();
    m_feedCursor = 0;
    if (body.size() > kFeedBodyCap) {
        m_feed = {};
        m_context.log.Write("Feed refused, over " + std::to_string(kFeedBodyCap) + " bytes: " + m_feedUrl + "\n");
    } else if (m_pageOrigin.source->kind == ESourceKind::Rss) {
        m_feed = ScanRss(body, m_feedUrl, now);
    } else if (m_pageOrigin.source->kind == ESourceKind::Atom) {
        m_feed = ScanAtom(body, m_feedUrl, now);
    } else {
        m_feed = ::ScanFeed(body, m_feedUrl, now);
    }
    // The items read before a fault are kept.
    if (!m_feed.error.empty()) {
        m_context.log.Write("Feed " + m_feedUrl + ": " + m_feed.error + "\n");
    }
    m_state = EHeadlineState::NextFeedItem;
    Prefetch();
}

void CSectorThread::NextFeedItem()
{
    while (m_feedCursor < m_feed.items.size()) {
        CHeadlineItem item = m_feed.items[m_feedCursor++];
        if (item.headline.empty()) {
            continue;
        }
        // Cut as a quote page's fields are; a link that is not http or https opens nothing.
        item.headline = CutTo(item.headline, CQuotePageScanner::kHeadlineCapacity - 1);
        item.provider = CutTo(item.provider, CQuotePageScanner::kProviderCapacity - 1);
        item.timeText = CutTo(item.timeText, CQuotePageScanner::kTimeCapacity - 1);
        if (!IsWebLink(item.link)) {
            item.link.clear();
        }
        m_entry.item = std::move(item);
        m_state = EHeadlineState::NewsValue;
        return;
    }
    EndPage();
}

int CSectorThread::StepRun(int steps)
{
    if (m_state != EHeadlineState::ScanQuotePage) {
        Step();
        return 1;
    }
    TakeQuoteStep(m_scanner.Scan(steps));
    return steps;
}

void CSectorThread::ScanQuotePage()
{
    TakeQuoteStep(m_scanner.Step());
}

void CSectorThread::TakeQuoteStep(EQuoteStep step)
{
    switch (step) {
    case EQuoteStep::Scanning:
        break;
    case EQuoteStep::PageEnd:
        EndPage();
        break;
    case EQuoteStep::Item:
        // Only headlines with a time of day are today's; the first one without ends the page.
        if (!m_scanner.Item().hasTimeOfDay) {
            EndPage();
            break;
        }
        m_entry.item = m_scanner.Item();
        m_state = EHeadlineState::NewsValue;
        break;
    }
}

void CSectorThread::ComputeNewsValue()
{
    m_entry = CHeadlineStore::MakeEntry(AsciiUppered(m_pageOrigin.symbol), m_entry.item, m_pageOrigin.source->name,
                                        IsFeed() ? ESeenRule::Feed : ESeenRule::QuotePage);
    // A first poll of old feed items keeps them as seen without ringing for each.
    const std::int64_t published = m_entry.item.publishedUtc;
    m_shown = !IsFeed() || published == 0 ||
              m_context.clock.Now() - published <= static_cast<std::int64_t>(m_context.settings.feedMaxAgeHours) * 3600;
    m_state = EHeadlineState::LookUp;
}

void CSectorThread::LookUpHeadline()
{
    if (!m_store.IsSeen(m_entry)) {
        // A lookup the paused store did not answer is not "unseen": the page is read again once it is back.
        if (m_context.StorePaused()) {
            m_pending.clear();
            RetryPage(m_pageOrigin);
            m_state = EHeadlineState::Request;
            return;
        }
        // A muted provider's headline, or a feed item too old when first met, is stored, so it counts as seen, but
        // is shown nowhere.
        m_pending.push_back({m_entry, m_shown && m_providers.Shows(m_entry.item.provider)});
        NextItem();
        return;
    }
    // Quote pages list the newest first: the first known headline ends the page. Feeds are not in time order, and
    // a page read again after a paused store holds the headlines stored before the pause first.
    if (IsFeed() || m_pageOrigin.retrying) {
        NextItem();
        return;
    }
    EndPage();
}

void CSectorThread::EndPage()
{
    m_state = m_pending.empty() ? EHeadlineState::Request : EHeadlineState::Store;
}

void CSectorThread::StorePage()
{
    // All in this one step, so no sound, message box or dialog comes while the transaction is open. A headline
    // that cannot be stored is shown nowhere and the rest of the page is given up, so the insert is not retried;
    // those before it are kept. Only when the store is paused (busy, read-only) is the page read again once it
    // takes writes.
    CStoreHealth* health = m_context.storeHealth;
    bool failed = health && !health->Writable();
    CStoreWriter* writer = failed ? nullptr : Writer();
    // The job runs no further ahead of the store's thread than a few commits: it waits here for the next.
    if (writer && writer->Full()) {
        return;
    }
    m_toShow.clear();
    m_showCursor = 0;
    if (!failed) {
        if (writer) {
            CPageToStore page;
            page.items = std::move(m_pending);
            page.knownEndsNothing = IsFeed() || m_pageOrigin.retrying;
            page.nowUtc = m_context.clock.Now();
            m_store.MakeHistoryRows(page.items, page.nowUtc);
            page.toShow.reserve(page.items.size()); // made, and later freed, by this thread
            m_store.AddUnsettled(page.items);
            m_unsettledPages.push_back(m_pageOrigin);
            writer->Submit(std::move(page));
            m_pending.clear();
            m_pending.reserve(kUsualItemsOfAPage);
            if (!ShowStored()) {
                m_state = EHeadlineState::Request;
            }
            return;
        }
        m_store.BeginPage();
        failed = !m_store.StoreItems(m_pending, IsFeed() || m_pageOrigin.retrying, m_context.clock.Now(), m_toShow);
        if (!m_store.CommitPage()) {
            failed = true;
            m_toShow.clear();
        }
    }
    m_pending.clear();
    if (failed && health && health->Paused()) {
        RetryPage(m_pageOrigin);
    }
    ShowNext();
}

CStoreWriter* CSectorThread::Writer()
{
    // Made at the first store and kept: the program names its one file at start-up.
    if (!m_writerTried && !m_context.storeFile.empty() && !m_desk) {
        m_writerTried = true;
        auto writer =
            std::make_unique<CStoreWriter>(m_context.log, m_context.settings.dbConnection,
                                           m_context.settings.dbPassword, m_context.storeFile, m_context.waker);
        if (writer->Start()) {
            m_writer = std::move(writer);
        }
    }
    return m_writer.get();
}

bool CSectorThread::ShowStored()
{
    std::optional<CPageToStore> page = m_writer ? m_writer->TakeStored() : std::nullopt;
    if (!page) {
        return false;
    }
    m_store.DropOldestUnsettled();
    const CPageOrigin origin = std::move(m_unsettledPages.front());
    m_unsettledPages.pop_front();
    CStoreHealth* health = m_context.storeHealth;
    if (page->failed && health) {
        // What the thread's connection met, and what the file shows now (replaced, removed, read-only).
        health->HearFromThread(page->fault, page->faultMessage);
        health->Writable();
        if (health->Paused()) {
            RetryPage(origin);
        }
    }
    m_toShow = std::move(page->toShow);
    m_showCursor = 0;
    ShowNext();
    return true;
}

void CSectorThread::ShowNext()
{
    if (!m_followed.empty()) {
        m_state = EHeadlineState::FollowedRow;
        return;
    }
    if (m_showCursor >= m_toShow.size()) {
        m_toShow.clear();
        m_state = EHeadlineState::Request;
        return;
    }
    m_entry = std::move(m_toShow[m_showCursor++]);
    m_state = m_custom ? EHeadlineState::CustomRow : EHeadlineState::MainRow;
}

void CSectorThread::AddCustomRow()
{
    if (AddRow(m_context.lists.CustomList(), m_lastCustomSymbol, m_counters.customColour, false)) {
        m_context.sound.PlaySync("Notify.wav");
        Tell(CAlert::EKind::Custom, "");
    }
    m_state = EHeadlineState::MainRow;
}

void CSectorThread::AddMainRow()
{
    // With no headline window open the headline stays stored and is shown nowhere.
    AddRow(m_context.lists.MainList(), m_lastMainSymbol, m_counters.mainColour, true);
    m_state = EHeadlineState::MatchPhrases;
}

void CSectorThread::MatchPhrases()
{
    for (; m_phraseCursor < m_phrases.size(); ++m_phraseCursor) {
        const CPhraseRule& rule = m_phrases[m_phraseCursor];
        if (rule.Matches(m_entry.item.headline, m_context.log)) {
            if (AddRow(m_context.lists.NotifyList(), m_lastNotifySymbol, m_counters.notifyColour, false)) {
                m_context.sound.PlaySync(rule.sound.empty() ? "Down.wav" : rule.sound);
                Tell(CAlert::EKind::Phrase, rule.phrase);
                MarkAlerted(rule.phrase);
            }
        }
    }
    m_phraseCursor = 0;
    ShowNext();
}

bool CSectorThread::FollowOthers()
{
    if (!m_desk) {
        return false;
    }
    m_followed = m_desk->Poll();
    m_followedCursor = 0;
    if (m_followed.empty()) {
        return false;
    }
    m_state = EHeadlineState::FollowedRow;
    return true;
}

void CSectorThread::ShowFollowedRow()
{
    if (m_followedCursor >= m_followed.size()) {
        m_followed.clear();
        m_state = EHeadlineState::Request;
        return;
    }
    const CHistoryEntry& row = m_followed[m_followedCursor++];
    m_entry = {};
    m_entry.symbol = row.symbol;
    m_entry.item.headline = row.headline;
    m_entry.item.provider = row.provider;
    m_entry.item.timeText = row.timeText;
    m_entry.item.link = row.link;
    // The Custom list shows its own securities' headlines; the main list every one.
    const bool custom = m_custom && std::any_of(m_securities.begin(), m_securities.end(), [&](const std::string& s) {
                            return AsciiUppered(s) == AsciiUppered(row.symbol);
                        });
    m_state = custom ? EHeadlineState::CustomRow : EHeadlineState::MainRow;
}

void CSectorThread::Write(const CStatement& statement, CDbParams params)
{
    if (m_writer) {
        m_writer->Execute(statement, std::move(params));
    } else {
        m_context.db.Execute(statement, params);
    }
}

void CSectorThread::MarkAlerted(const std::string& phrase)
{
    if (m_writer) {
        m_writer->MarkAlerted(m_entry, phrase);
    } else {
        m_store.MarkAlerted(m_entry, phrase);
    }
}

void CSectorThread::RetryPage(const CPageOrigin& origin)
{
    // Every page given up is read again: one of them left alone would keep its headlines seen by none.
    if (CPageOrigin* asked = AskedNext(origin)) {
        asked->retrying = true;
        return;
    }
    m_askNext.push_front(origin);
    m_askNext.front().retrying = true;
}

void CSectorThread::NextItem()
{
    m_state = IsFeed() ? EHeadlineState::NextFeedItem : EHeadlineState::ScanQuotePage;
}

void CSectorThread::Tell(CAlert::EKind kind, const std::string& phrase)
{
    if (m_context.alerts) {
        const CHeadlineItem& item = m_entry.item;
        m_context.alerts->Alert({kind, m_entry.symbol, phrase, item.headline, item.provider, item.link});
    }
}

bool CSectorThread::AddRow(IHeadlineList* list, std::string& lastSymbol, int& colourCounter, bool withSource)
{
    if (!list) {
        return false;
    }
    const std::string& symbol = m_entry.symbol;
    CListRow row;
    row.symbol = symbol;
    row.time = m_entry.item.timeText;
    row.headline = m_entry.item.headline;
    if (withSource) {
        row.source = m_entry.item.provider;
    }
    row.image = NextMarkerImage(symbol, lastSymbol, colourCounter);
    row.link = m_entry.item.link;
    list->AppendRow(row);
    return true;
}

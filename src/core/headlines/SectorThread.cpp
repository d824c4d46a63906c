#include "core/headlines/SectorThread.h"

#include <cstring>

#include "core/app/JobCodes.h"
#include "core/app/JobContext.h"
#include "core/app/NoConnection.h"
#include "core/headlines/SectorNames.h"
#include "core/storage/Statements.h"
#include "core/web/PageSession.h"

namespace {

constexpr int kFieldLimit = 63; // sector, phrase sector and agent name fields hold 63 characters

// Letter case of A to Z only, as the page and database texts are bytes of any code page.
std::string LowerCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string UpperCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

std::string CutTo(std::string text, std::size_t limit)
{
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

} // namespace

CSectorThread::CSectorThread(CJobContext& context, CHeadlineCounters& counters)
    : m_context(context), m_counters(counters), m_store(context.db)
{
}

CSectorThread::~CSectorThread() = default;

int CSectorThread::State() const
{
    return m_state == EHeadlineState::ScanQuotePage ? static_cast<int>(m_scanner.State()) : static_cast<int>(m_state);
}

bool CSectorThread::WaitingForTransfer() const
{
    return m_session && m_session->FetchPending() && !m_session->FetchFinished();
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
    case EHeadlineState::NewsValue:
        ComputeNewsValue();
        break;
    case EHeadlineState::LookUp:
        LookUpHeadline();
        break;
    case EHeadlineState::Store:
        StoreHeadline();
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
    }
}

void CSectorThread::SetUp()
{
    if (!m_page) {
        m_page.reset(new char[kPageSize]());
    }
    m_sector = m_context.db.ReadPrefsSector();
    if (m_sector.empty()) {
        m_sector = kDefaultSector;
    }
    if (!m_session) {
        m_session = std::make_unique<CPageSession>(CutTo(m_sector + " Sector Thread", kFieldLimit),
                                                   m_context.SessionServices());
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
    if (m_custom) {
        m_securities = m_context.db.ReadTexts(Sql::kCustomForJob, {}, 1, Sql::kSymbolCapacity);
    } else {
        m_securities = m_context.db.ReadTexts(Sql::kSecuritiesOfSector, {m_sector}, 4, Sql::kSymbolCapacity);
    }
    m_securityCursor = 0;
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
    m_phraseCursor = 0;
    m_state = EHeadlineState::LoadSources;
}

void CSectorThread::LoadSources()
{
    m_providers = CSourceFilter(ReadSourceUse(m_context.profile),
                                m_context.db.ReadTexts(Sql::kSourcesForJob, {}, 1, Sql::kSourceCapacity));
    m_headlineSources = {DefaultHeadlineSources().front()};
    m_state = EHeadlineState::Request;
}

void CSectorThread::RequestPage()
{
    if (!m_session->FetchPending()) {
        if (m_securities.empty()) {
            m_state = EHeadlineState::SetUp;
            return;
        }
        if (m_securityCursor >= m_securities.size()) {
            m_securityCursor = 0;
        }
        m_symbol = m_securities[m_securityCursor++];
        m_retryingPage = m_retryPage;
        m_retryPage = false;
        m_symbolStatusText = " " + m_symbol;
        m_context.status.SetPaneText(1, m_symbolStatusText);
        m_source = &m_headlineSources.front();
        // The quote page is asked for by the lower-case symbol.
        m_requestUrl = ExpandSourceUrl(m_source->urlTemplate, LowerCase(m_symbol), m_context.settings.quoteHost);
        m_session->BeginFetch(m_requestUrl);
    }
    if (!m_session->FetchFinished()) {
        return;
    }
    // A failed request leaves the state at Request: the next step asks for the next page.
    if (m_session->EndFetch()) {
        m_state = EHeadlineState::ReadPage;
    } else {
        StopJobWhenOffline(m_session->LastResult(), m_context.prompter, m_context.jobs);
    }
}

void CSectorThread::ReadPage()
{
    ++m_counters.pagesRead;
    m_pagesReadText = std::to_string(m_counters.pagesRead) + " Pages Read";
    m_context.status.SetPaneText(2, m_pagesReadText);
    std::memset(m_page.get(), 0, kPageSize);
    const int length = m_session->Read(m_page.get(), kPageSize);
    m_scanner.Start(m_page.get(), length);
    m_state = EHeadlineState::ScanQuotePage;
}

void CSectorThread::ScanQuotePage()
{
    switch (m_scanner.Step()) {
    case EQuoteStep::Scanning:
        break;
    case EQuoteStep::PageEnd:
        m_state = EHeadlineState::Request;
        break;
    case EQuoteStep::Item:
        // Only headlines with a time of day are today's; the first one without ends the page.
        if (!m_scanner.Item().hasTimeOfDay) {
            m_state = EHeadlineState::Request;
            break;
        }
        m_entry.item = m_scanner.Item();
        m_state = EHeadlineState::NewsValue;
        break;
    }
}

void CSectorThread::ComputeNewsValue()
{
    m_entry = CHeadlineStore::MakeEntry(UpperCase(m_symbol), m_entry.item, m_source->name, ESeenRule::QuotePage);
    m_state = EHeadlineState::LookUp;
}

void CSectorThread::LookUpHeadline()
{
    if (!m_store.IsSeen(m_entry)) {
        m_state = EHeadlineState::Store;
        return;
    }
    // A page read again after a paused store holds the headlines stored before the pause first.
    if (m_retryingPage) {
        NextItem();
        return;
    }
    // Quote pages list the newest first: the first known headline ends the page.
    m_state = EHeadlineState::Request;
}

void CSectorThread::StoreHeadline()
{
    // A headline that cannot be stored is shown nowhere; the page is given up so the insert is not retried,
    // unless the store is only paused (busy, read-only): then the page is read again once it takes writes.
    CStoreHealth* health = m_context.storeHealth;
    if ((health && !health->Writable()) || !m_store.Store(m_entry, true, m_context.clock.Now())) {
        if (health && health->Paused()) {
            RetryPage();
        }
        m_state = EHeadlineState::Request;
        return;
    }
    // A muted provider's headline stays stored, so it counts as seen, but is shown nowhere.
    if (!m_providers.Shows(m_entry.item.provider)) {
        NextItem();
        return;
    }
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
                m_store.MarkAlerted(m_entry, rule.phrase);
            }
        }
    }
    m_phraseCursor = 0;
    NextItem();
}

void CSectorThread::RetryPage()
{
    if (m_securityCursor > 0) {
        --m_securityCursor;
    }
    m_retryPage = true;
}

void CSectorThread::NextItem()
{
    m_state = EHeadlineState::ScanQuotePage;
}

void CSectorThread::Tell(CAlert::EKind kind, const std::string& phrase)
{
    if (m_context.alerts) {
        const CHeadlineItem& item = m_entry.item;
        m_context.alerts->Alert({kind, UpperCase(m_symbol), phrase, item.headline, item.provider, item.link});
    }
}

bool CSectorThread::AddRow(IHeadlineList* list, std::string& lastSymbol, int& colourCounter, bool withSource)
{
    if (!list) {
        return false;
    }
    const std::string symbol = UpperCase(m_symbol);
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

#include "core/headlines/SectorThread.h"

#include <cstring>

#include "core/app/JobCodes.h"
#include "core/app/JobContext.h"
#include "core/headlines/NewsValue.h"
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

// A symbol comes from the user or a directory page: anything but the plain characters is escaped so that it
// cannot change the request.
std::string QueryValue(const std::string& text)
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

} // namespace

CSectorThread::CSectorThread(CJobContext& context, CHeadlineCounters& counters)
    : m_context(context), m_counters(counters)
{
}

CSectorThread::~CSectorThread() = default;

bool CSectorThread::WaitingForTransfer() const
{
    return m_session && m_session->FetchPending() && !m_session->FetchFinished();
}

void CSectorThread::Step()
{
    switch (m_state) {
    case 0:
        SetUp();
        break;
    case 1:
        Connect();
        break;
    case 2:
        LoadSecurities();
        break;
    case 3:
        LoadPhrases();
        break;
    case 4:
        LoadSources();
        break;
    case 5:
        RequestPage();
        break;
    case 6:
        ReadPage();
        break;

    // The scan: one character per step. Each of these states ends with the end-of-page rule.
    case 7:
        if (At("Change Display [", 16)) {
            m_state = 8;
        }
        Advance(1);
        EndOfPageRule();
        break;
    case 8:
        if (m_page[m_scan] == ']') {
            m_state = 9;
        }
        Advance(1);
        EndOfPageRule();
        break;
    case 9:
        if (At("href=", 5)) {
            // Past the opening quote as well.
            Advance(6);
            m_remaining -= 5;
            m_url.Start();
            m_state = 10;
        } else {
            Advance(1);
        }
        EndOfPageRule();
        break;
    case 10:
        if (m_page[m_scan] == '"') {
            // Past the '>' that closes the link tag as well.
            Advance(2);
            m_headline.Start();
            m_state = 11;
        } else {
            m_url.Append(m_page[m_scan]);
            Advance(1);
        }
        EndOfPageRule();
        break;
    case 11: {
        const char c = m_page[m_scan];
        if (c == '<') {
            m_state = 12;
        } else if (c == '\'' || c == '"') {
            Advance(1);
        } else {
            m_headline.Append(c);
            Advance(1);
        }
        EndOfPageRule();
        break;
    }
    case 12:
        if (At("<b>", 3)) {
            Advance(3);
            m_remaining -= 2;
            m_source.Start();
            m_state = 13;
        } else {
            Advance(1);
        }
        EndOfPageRule();
        break;
    case 13:
        if (m_page[m_scan] == '<') {
            m_state = 14;
        } else {
            m_source.Append(m_page[m_scan]);
            Advance(1);
        }
        EndOfPageRule();
        break;
    case 14:
        if (m_page[m_scan] == '(') {
            m_time.Start();
            m_state = 15;
        }
        Advance(1);
        EndOfPageRule();
        break;
    case 15:
        if (m_page[m_scan] == ')') {
            // Only headlines with a time of day are today's; the first one without ends the page.
            m_state = HasTimeOfDay() ? 18 : 5;
        } else {
            m_time.Append(m_page[m_scan]);
            Advance(1);
        }
        EndOfPageRule();
        break;

    case 18:
        ComputeNewsValue();
        break;
    case 21:
        LookUpHeadline();
        break;
    case 22:
        StoreHeadline();
        break;
    case 24:
        AddCustomRow();
        break;
    case 25:
        AddMainRow();
        break;
    case 23:
        MatchPhrases();
        break;
    default:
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
    m_state = 1;
}

void CSectorThread::Connect()
{
    m_session->Connect("http://" + m_context.settings.quoteHost);
    m_state = 2;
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
        m_state = 3;
        return;
    }
    m_context.prompter.Message(m_custom
                                   ? "No securities found in the Database. Add securities into the Custom Dialog first."
                                   : "Cannot Proceed. No securities found in the Database.",
                               EPromptIcon::Stop);
    m_state = 0;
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
    m_state = 4;
}

void CSectorThread::LoadSources()
{
    m_sources = CSourceFilter(ReadSourceUse(m_context.profile),
                              m_context.db.ReadTexts(Sql::kSourcesForJob, {}, 1, Sql::kSourceCapacity));
    m_state = 5;
}

void CSectorThread::RequestPage()
{
    if (!m_session->FetchPending()) {
        if (m_securities.empty()) {
            m_state = 0;
            return;
        }
        if (m_securityCursor >= m_securities.size()) {
            m_securityCursor = 0;
        }
        m_symbol = m_securities[m_securityCursor++];
        m_symbolStatusText = " " + m_symbol;
        m_context.status.SetPaneText(1, m_symbolStatusText);
        m_symbol = LowerCase(m_symbol);
        m_requestUrl = "http://" + m_context.settings.quoteHost + "/q?s=" + QueryValue(m_symbol) + "&d=t";
        m_session->BeginFetch(m_requestUrl);
    }
    if (!m_session->FetchFinished()) {
        return;
    }
    // A failed request leaves the state at 5: the next step asks for the next security's page.
    if (m_session->EndFetch()) {
        m_state = 6;
    }
}

void CSectorThread::ReadPage()
{
    ++m_counters.pagesRead;
    m_pagesReadText = std::to_string(m_counters.pagesRead) + " Pages Read";
    m_context.status.SetPaneText(2, m_pagesReadText);
    std::memset(m_page.get(), 0, kPageSize);
    m_remaining = m_session->Read(m_page.get(), kPageSize);
    m_scan = 0;
    m_state = 7;
}

bool CSectorThread::At(const char* text, int length) const
{
    // Compared with case; the page's terminating zero differs from every character of text, so the
    // comparison ends there at the latest.
    const char* here = m_page.get() + m_scan;
    for (int i = 0; i < length; ++i) {
        if (here[i] != text[i]) {
            return false;
        }
    }
    return true;
}

void CSectorThread::Advance(int count)
{
    // The last byte of the buffer is always the zero after the text; the scan never passes it.
    m_scan += count;
    if (m_scan > kPageSize - 1) {
        m_scan = kPageSize - 1;
    }
}

bool CSectorThread::HasTimeOfDay() const
{
    // "am" or "pm", in lower case, anywhere in the time text.
    for (const char* p = m_time.text; p[0] && p[1]; ++p) {
        if ((p[0] == 'a' || p[0] == 'p') && p[1] == 'm') {
            return true;
        }
    }
    return false;
}

void CSectorThread::EndOfPageRule()
{
    // The count runs a few characters off the true rest of the page, so the scan stops short of its end.
    if (m_remaining < 10) {
        m_state = 5;
    }
    --m_remaining;
}

void CSectorThread::ComputeNewsValue()
{
    m_newsValue = NewsValue(m_headline.Text());
    m_state = 21;
}

void CSectorThread::LookUpHeadline()
{
    m_state = m_context.db.Exists(Sql::kNewsLookup, {m_symbol, m_newsValue}) ? 5 : 22;
}

void CSectorThread::StoreHeadline()
{
    // A headline that cannot be stored is shown nowhere; the page is given up so the insert is not retried.
    if (!m_context.db.Execute(Sql::kNewsInsert, {m_symbol, m_newsValue, m_url.Text()})) {
        m_state = 5;
        return;
    }
    // A muted provider's headline stays stored, so it counts as seen, but is shown nowhere.
    m_state = !m_sources.Shows(m_source.Text()) ? 9 : m_custom ? 24 : 25;
}

void CSectorThread::AddCustomRow()
{
    if (AddRow(m_context.lists.CustomList(), m_lastCustomSymbol, m_counters.customColour, m_headline.Text(), nullptr)) {
        m_context.sound.PlaySync("Notify.wav");
        if (m_context.alerts) {
            m_context.alerts->Alert(
                {CAlert::EKind::Custom, m_symbol, "", m_headline.Text(), m_source.Text(), m_url.Text()});
        }
    }
    m_state = 25;
}

void CSectorThread::AddMainRow()
{
    // With no headline window open the headline stays stored and is shown nowhere.
    const std::string source = m_source.Text();
    AddRow(m_context.lists.MainList(), m_lastMainSymbol, m_counters.mainColour, m_headline.Text(), &source);
    m_state = 23;
}

void CSectorThread::MatchPhrases()
{
    const std::string found = m_headline.Text();
    for (; m_phraseCursor < m_phrases.size(); ++m_phraseCursor) {
        const CPhraseRule& rule = m_phrases[m_phraseCursor];
        if (rule.Matches(found, m_context.log)) {
            if (AddRow(m_context.lists.NotifyList(), m_lastNotifySymbol, m_counters.notifyColour, found, nullptr)) {
                m_context.sound.PlaySync(rule.sound.empty() ? "Down.wav" : rule.sound);
                if (m_context.alerts) {
                    m_context.alerts->Alert(
                        {CAlert::EKind::Phrase, m_symbol, rule.phrase, found, m_source.Text(), m_url.Text()});
                }
            }
        }
    }
    m_phraseCursor = 0;
    m_state = 9;
}

bool CSectorThread::AddRow(IHeadlineList* list, std::string& lastSymbol, int& colourCounter,
                           const std::string& headline, const std::string* source)
{
    if (!list) {
        return false;
    }
    m_symbol = UpperCase(m_symbol);
    // Rows of one symbol in a row share a marker colour.
    if (m_symbol != lastSymbol) {
        ++colourCounter;
        lastSymbol = m_symbol;
    }
    CListRow row;
    row.symbol = m_symbol;
    row.time = m_time.Text();
    row.headline = headline;
    if (source) {
        row.source = *source;
    }
    row.image = colourCounter % 7;
    row.link = m_url.Text();
    list->AppendRow(row);
    if (colourCounter == 7) {
        colourCounter = 0;
    }
    return true;
}

/*
 * Fetches one page at a time into a fixed buffer and scans its text with a cursor. AllocateBuffer
 * and CreateSession must come first; Fetch is then called repeatedly until it stops returning
 * Pending, and Read fills the buffer after a success. The scans share m_cursor and m_length and
 * keep the cursor within the text, so each continues where the last one stopped, except SeekStart,
 * which searches from the beginning.
 */
#include "core/directory/DirectoryPage.h"

#include <algorithm>
#include <cstring>

#include "core/app/JobContext.h"
#include "core/app/NoConnection.h"
#include "core/web/PageSession.h"
#include "core/web/PolitenessGate.h"

CDirectoryPage::CDirectoryPage(CJobContext& context, std::size_t capacity) : m_context(context), m_capacity(capacity) {}

// Defaulted here because deleting the session and the gate needs their complete types, which the
// header only declares.
CDirectoryPage::~CDirectoryPage() = default;

void CDirectoryPage::AllocateBuffer()
{
    m_buffer.reset(new char[m_capacity]());
    m_length = 0;
    m_cursor = 0;
}

void CDirectoryPage::CreateSession()
{
    m_session = std::make_unique<CPageSession>("", m_context.SessionServices());
}

std::string CDirectoryPage::Server() const
{
    return "http://" + m_context.settings.directoryHost;
}

bool CDirectoryPage::Connect()
{
    return m_session && m_session->Connect(Server());
}

CDirectoryPage::EFetch CDirectoryPage::Fetch(const std::string& url)
{
    if (!m_session || !m_buffer) {
        return EFetch::Failed;
    }
    CPolitenessGate& gate = m_context.GateOr(m_ownGate);
    if (!m_session->FetchPending()) {
        m_sleepUntilMs = gate.EarliestFor(url);
        // NoteSent is asked only once the wait is over. If it refuses, the wait is set at least
        // one millisecond ahead, so that SleepMs does not fall straight to 0.
        if (m_sleepUntilMs > gate.NowMs() || !gate.NoteSent(url)) {
            m_sleepUntilMs = std::max(gate.EarliestFor(url), gate.NowMs() + 1);
            return EFetch::Pending;
        }
        m_sleepUntilMs = 0;
        m_url = url;
        // Read takes the text length from the first zero, so remains of a longer earlier page
        // would otherwise be scanned as part of this one.
        std::memset(m_buffer.get(), 0, m_capacity);
        m_length = 0;
        m_cursor = 0;
        m_session->BeginFetch(url);
    }
    if (!m_session->FetchFinished()) {
        return EFetch::Pending;
    }
    const bool answered = m_session->EndFetch();
    // Reported under m_url, the address the transfer began with, since a later call's url is not
    // compared with it.
    gate.NoteAnswer(m_url, m_session->LastResult().httpStatus, m_session->LastResult().retryAfter);
    if (answered) {
        return EFetch::Succeeded;
    }
    StopJobWhenOffline(m_session->LastResult(), m_context.prompter, m_context.jobs);
    return EFetch::Failed;
}

bool CDirectoryPage::WaitingForTransfer() const
{
    return m_session && m_session->FetchPending() && !m_session->FetchFinished();
}

std::int64_t CDirectoryPage::SleepMs() const
{
    const CPolitenessGate* gate = m_context.gate ? m_context.gate : m_ownGate.get();
    if (m_sleepUntilMs == 0 || !gate || (m_session && m_session->FetchPending())) {
        return 0;
    }
    return std::max<std::int64_t>(0, m_sleepUntilMs - gate->NowMs());
}

void CDirectoryPage::Read()
{
    if (!m_session || !m_buffer) {
        return;
    }
    m_session->Read(m_buffer.get(), static_cast<int>(m_capacity));
    // A zero inside the body ends the text, as it ends the marker search.
    m_length = strnlen(m_buffer.get(), m_capacity);
    m_cursor = 0;
}

void CDirectoryPage::Release()
{
    m_session.reset();
    m_buffer.reset();
    m_length = 0;
    m_cursor = 0;
}

bool CDirectoryPage::SeekStart(std::string_view marker)
{
    const std::string_view text(m_buffer ? m_buffer.get() : "", m_length);
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) {
        return false;
    }
    m_cursor = at;
    // A 4-character marker found at 10 puts the cursor on 15, leaving out character 14.
    Advance(marker.size() + 1);
    return true;
}

bool CDirectoryPage::SkipTo(std::string_view marker)
{
    const std::string_view text(m_buffer.get(), m_length);
    const std::size_t at = text.find(marker, m_cursor);
    if (at == std::string_view::npos) {
        m_cursor = m_length;
        return false;
    }
    m_cursor = at;
    return true;
}

bool CDirectoryPage::SkipPastWithin(std::string_view marker, std::size_t positions)
{
    // From cursor 10, three positions try 10, 11 and 12; without a match the cursor ends on 13.
    for (std::size_t examined = 0; examined < positions && m_cursor < m_length; ++examined, ++m_cursor) {
        if (TextAt(m_cursor, marker)) {
            Advance(marker.size());
            return true;
        }
    }
    return false;
}

CDirectoryPage::ECopy CDirectoryPage::CopyUntil(char stop, std::size_t capacity, bool lineFeedAsSpace,
                                                std::size_t limit, std::string& field)
{
    field.clear();
    for (std::size_t copied = 0; m_cursor < m_length; ++copied, ++m_cursor) {
        char c = m_buffer[m_cursor];
        if (c == stop) {
            return ECopy::Stopped;
        }
        // Tested after the stop character, so exactly limit characters followed by the stop still
        // return Stopped. Characters dropped for capacity count toward the limit too.
        if (copied == limit) {
            return ECopy::LimitReached;
        }
        if (lineFeedAsSpace && c == '\n') {
            c = ' ';
        }
        // The fixed field keeps capacity - 1 characters; the rest is passed over.
        if (field.size() + 1 < capacity) {
            field.push_back(c);
        }
    }
    return ECopy::TextEnded;
}

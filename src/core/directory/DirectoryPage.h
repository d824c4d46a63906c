#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

struct CJobContext;
class CPageSession;
class CPolitenessGate;

// The page session and page buffer that a directory run holds from its set-up to its final step, and the
// cursor that scans the page text. Every scan stops at the end of the text (its first zero).
class CDirectoryPage final
{
public:
    enum class EFetch
    {
        Pending,
        Succeeded,
        Failed,
    };
    enum class ECopy
    {
        Stopped,      // the cursor stands on the stop character
        TextEnded,    // the cursor stands at the end of the text
        LimitReached, // the cursor stands after the last character allowed
    };
    static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
    static constexpr const char* kServerNotAvailable = "Server not available. Please try again later.";

    CDirectoryPage(CJobContext& context, std::size_t capacity);
    ~CDirectoryPage();
    CDirectoryPage(const CDirectoryPage&) = delete;
    CDirectoryPage& operator=(const CDirectoryPage&) = delete;

    // A zero-filled buffer of the capacity.
    void AllocateBuffer();
    // A session with an empty agent name.
    void CreateSession();
    // "http://" and the directory host.
    std::string Server() const;
    bool Connect();
    // The request state: the first call clears the buffer and starts the transfer once the politeness gate lets
    // it leave, the next ones report Pending until it has ended.
    EFetch Fetch(const std::string& url);
    bool WaitingForTransfer() const;
    // Milliseconds until the politeness gate lets the next request leave; 0 while it may leave or is under way.
    std::int64_t SleepMs() const;
    // Appends the fetched body to the cleared buffer and puts the cursor at its start.
    void Read();
    // Deletes the session and frees the buffer.
    void Release();

    // Puts the cursor on the second character after the first occurrence of the marker; false without one.
    bool SeekStart(std::string_view marker);
    bool AtEnd() const { return m_cursor >= m_length; }
    std::size_t Cursor() const { return m_cursor; }
    void Advance(std::size_t count) { m_cursor = count > m_length - m_cursor ? m_length : m_cursor + count; }
    bool TextAt(std::size_t position, std::string_view text) const
    {
        return position < m_length && m_length - position >= text.size() && m_buffer[position] == text[0] &&
               std::memcmp(m_buffer.get() + position, text.data(), text.size()) == 0;
    }
    // Moves the cursor to the next position where the marker starts; false (at the end) without one.
    bool SkipTo(std::string_view marker);
    // Examines up to positions positions from the cursor for the marker and puts the cursor just after it;
    // without one the cursor stands after the last position examined.
    bool SkipPastWithin(std::string_view marker, std::size_t positions);
    // Copies the text from the cursor up to the stop character into field, cut to capacity - 1 characters.
    // More than limit characters before the stop ends the copy.
    ECopy CopyUntil(char stop, std::size_t capacity, bool lineFeedAsSpace, std::size_t limit, std::string& field);

private:
    CJobContext& m_context;
    std::size_t m_capacity;
    std::unique_ptr<char[]> m_buffer;
    std::unique_ptr<CPageSession> m_session;
    std::unique_ptr<CPolitenessGate> m_ownGate; // when the program gave none
    std::string m_url;                          // of the request under way
    std::int64_t m_sleepUntilMs = 0;            // on the gate's clock; 0: not waiting
    std::size_t m_length = 0;
    std::size_t m_cursor = 0;
};

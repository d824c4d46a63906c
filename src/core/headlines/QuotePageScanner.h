#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "core/headlines/HeadlineItem.h"

// Where the quote page scan stands; the numbers are the headline job's own states while it scans.
enum class EQuoteScan : int
{
    FindDisplay = 7,    // "Change Display ["
    FindDisplayEnd = 8, // "]"
    FindLink = 9,       // "href="
    TakeLink = 10,      // up to the closing double quote
    TakeHeadline = 11,  // up to "<", quotes left out
    FindProvider = 12,  // "<b>"
    TakeProvider = 13,  // up to "<"
    FindTime = 14,      // "("
    TakeTime = 15,      // up to ")"
    Ended = 16,
};

// A state in which the scan goes on: the next step reads the page and nothing else.
constexpr bool IsQuoteScanState(int state)
{
    return state >= static_cast<int>(EQuoteScan::FindDisplay) && state <= static_cast<int>(EQuoteScan::TakeTime);
}

// What one step of the scan found.
enum class EQuoteStep
{
    Scanning,
    Item,    // Item() holds a headline; the next step looks for the next link
    PageEnd, // the end-of-page rule, or the item before was the page's first without a time of day
};

// The quote headline page, one character per step, with no fetching, storage or UI. The remaining count runs a
// few characters off the true rest of the page (a two-character skip counts one, a step that stays counts
// one), so the scan stops short of the page's end; a headline completed within the last ten counted characters
// is not taken. Fields are cut at their capacities; the rest of a longer text is passed over.
class CQuotePageScanner final
{
public:
    static constexpr int kLinkCapacity = 4096; // a long article address is kept whole, as History keeps it
    static constexpr int kHeadlineCapacity = 256;
    static constexpr int kProviderCapacity = 64;
    static constexpr int kTimeCapacity = 64;

    // text[length] is zero and stays so, with the text, until the scan has ended.
    void Start(const char* text, int length);
    EQuoteStep Step();
    // Up to steps steps at once, ending after the first that is not Scanning, with the same result as that
    // many Step calls: the characters between the markers are passed over, or taken, in runs.
    EQuoteStep Scan(int steps);
    EQuoteScan State() const { return m_state; }
    // The last item found; hasTimeOfDay false means it ended the page's news of today.
    const CHeadlineItem& Item() const { return m_item; }

private:
    template <int N> struct CTextField
    {
        char text[N] = {};
        int length = 0;

        void Clear()
        {
            for (char& c : text) {
                c = '\0';
            }
            length = 0;
        }
        void Append(char c)
        {
            if (length < N - 1) {
                text[length++] = c;
            }
        }
        bool Full() const { return length == N - 1; }
        // count characters, then zeros (the page's terminating zero, read again), as as many Appends would.
        void Append(const char* from, int count, int zeros)
        {
            const int taken = std::min(count, N - 1 - length);
            std::memcpy(text + length, from, static_cast<std::size_t>(taken));
            // The text past length is zero already.
            length = std::min(N - 1, length + taken + zeros);
        }
        std::string Text() const { return std::string(text); }
    };

    bool At(const char* word, int length) const;
    void Advance(int count);
    bool HasTimeOfDay() const;
    EQuoteStep TakeTime();
    // How many of the next steps do no more than move on one character (taking it into a field): none past
    // the end-of-page rule, none at a character the state acts on.
    int PlainSteps() const;
    void TakePlain(int steps);

    EQuoteScan m_state = EQuoteScan::Ended;
    const char* m_text = nullptr;
    int m_length = 0;
    int m_scan = 0;
    int m_remaining = 0;
    CTextField<kLinkCapacity> m_link;
    CTextField<kHeadlineCapacity> m_headline;
    CTextField<kProviderCapacity> m_provider;
    CTextField<kTimeCapacity> m_time;
    CHeadlineItem m_item;
};

// The whole page at once: its headlines in page order, up to and with the first one without a time of day.
CScanResult ScanQuotePage(const std::string& page);

/*
 * Walks a quote page once from front to back and cuts link, headline, provider and time out of the
 * text between fixed markers. Step is the plain form, a state machine that handles one character
 * at a time. Scan gives the same results in fewer rounds: PlainSteps tells how far the next marker
 * is, TakePlain handles that run, and the marker itself is left to Step, so the three must agree
 * on every state's marker. Start comes first; position, remaining count and text fields carry over
 * between calls.
 */
#include "core/headlines/QuotePageScanner.h"

#include <limits>
#include <string_view>

namespace {
// Characters before the first word in from[0, length), or -1 when none starts there.
int Find(const char* from, int length, std::string_view word)
{
    const std::size_t at = std::string_view(from, static_cast<std::size_t>(length)).find(word);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int Find(const char* from, int length, char c)
{
    const void* at = std::memchr(from, c, static_cast<std::size_t>(length));
    return at ? static_cast<int>(static_cast<const char*>(at) - from) : -1;
}
} // namespace

void CQuotePageScanner::Start(const char* text, int length)
{
    m_text = text;
    m_length = length;
    m_scan = 0;
    // Counts down the steps left and is what ends the scan: a page that breaks off inside a field
    // still stops, because no state waits for its marker beyond this count.
    m_remaining = length;
    m_state = EQuoteScan::FindDisplay;
}

bool CQuotePageScanner::At(const char* word, int length) const
{
    // Compared with case; the terminating zero differs from every character of word, so the comparison ends
    // there at the latest.
    const char* here = m_text + m_scan;
    for (int i = 0; i < length; ++i) {
        if (here[i] != word[i]) {
            return false;
        }
    }
    return true;
}

void CQuotePageScanner::Advance(int count)
{
    // Never past the terminating zero.
    m_scan += count;
    if (m_scan > m_length) {
        m_scan = m_length;
    }
}

bool CQuotePageScanner::HasTimeOfDay() const
{
    // "am" or "pm", in lower case, anywhere in the time text.
    for (const char* p = m_time.text; p[0] && p[1]; ++p) {
        if ((p[0] == 'a' || p[0] == 'p') && p[1] == 'm') {
            return true;
        }
    }
    return false;
}

EQuoteStep CQuotePageScanner::TakeTime()
{
    // Each field is cleared only when its own marker is met, so all four still hold this
    // headline's texts here. The item is reused from headline to headline, so the two values the
    // page does not give are reset.
    m_item.link = m_link.Text();
    m_item.headline = m_headline.Text();
    m_item.provider = m_provider.Text();
    m_item.timeText = m_time.Text();
    m_item.itemId.clear();
    m_item.publishedUtc = 0;
    m_item.hasTimeOfDay = HasTimeOfDay();
    // The first headline without a time of day ends the page's news of today.
    m_state = m_item.hasTimeOfDay ? EQuoteScan::FindLink : EQuoteScan::Ended;
    return EQuoteStep::Item;
}

EQuoteStep CQuotePageScanner::Step()
{
    if (m_state == EQuoteScan::Ended) {
        return EQuoteStep::PageEnd;
    }
    EQuoteStep result = EQuoteStep::Scanning;
    const char c = m_text[m_scan];
    switch (m_state) {
    case EQuoteScan::FindDisplay:
        if (At("Change Display [", 16)) {
            m_state = EQuoteScan::FindDisplayEnd;
        }
        Advance(1);
        break;
    case EQuoteScan::FindDisplayEnd:
        if (c == ']') {
            m_state = EQuoteScan::FindLink;
        }
        Advance(1);
        break;
    case EQuoteScan::FindLink:
        if (At("href=", 5)) {
            // Past the opening quote as well.
            Advance(6);
            // The skip is six characters and the common decrement at the end of the step counts
            // one of them, so five are taken here: 100 remaining becomes 94.
            m_remaining -= 5;
            m_link.Clear();
            m_state = EQuoteScan::TakeLink;
        } else {
            Advance(1);
        }
        break;
    case EQuoteScan::TakeLink:
        if (c == '"') {
            // Past the '>' that closes the link tag as well.
            Advance(2);
            m_headline.Clear();
            m_state = EQuoteScan::TakeHeadline;
        } else {
            m_link.Append(c);
            Advance(1);
        }
        break;
    case EQuoteScan::TakeHeadline:
        if (c == '<') {
            // The scan stays on the '<', so that FindProvider can still match a "<b>" that begins
            // right here; moving on would miss it.
            m_state = EQuoteScan::FindProvider;
        } else if (c == '\'' || c == '"') {
            Advance(1);
        } else {
            m_headline.Append(c);
            Advance(1);
        }
        break;
    case EQuoteScan::FindProvider:
        if (At("<b>", 3)) {
            Advance(3);
            m_remaining -= 2;
            m_provider.Clear();
            m_state = EQuoteScan::TakeProvider;
        } else {
            Advance(1);
        }
        break;
    case EQuoteScan::TakeProvider:
        if (c == '<') {
            m_state = EQuoteScan::FindTime;
        } else {
            m_provider.Append(c);
            Advance(1);
        }
        break;
    case EQuoteScan::FindTime:
        if (c == '(') {
            m_time.Clear();
            m_state = EQuoteScan::TakeTime;
        }
        Advance(1);
        break;
    case EQuoteScan::TakeTime:
        if (c == ')') {
            result = TakeTime();
        } else {
            m_time.Append(c);
            Advance(1);
        }
        break;
    case EQuoteScan::Ended:
        break;
    }
    // The end-of-page rule, after every step's own work and whatever it found.
    if (m_remaining < 10) {
        m_state = EQuoteScan::Ended;
        result = EQuoteStep::PageEnd;
    }
    --m_remaining;
    return result;
}

int CQuotePageScanner::PlainSteps() const
{
    // A step that begins with fewer than ten remaining ends the page.
    const int room = m_remaining - 9;
    if (m_state == EQuoteScan::Ended || room <= 0) {
        return 0;
    }
    const char* here = m_text + m_scan;
    const int rest = m_length - m_scan;
    // Past the text every step reads its terminating zero, which no state acts on.
    int next = -1;
    switch (m_state) {
    case EQuoteScan::FindDisplay:
        next = Find(here, rest, "Change Display [");
        break;
    case EQuoteScan::FindDisplayEnd:
        next = Find(here, rest, ']');
        break;
    case EQuoteScan::FindLink:
        next = Find(here, rest, "href=");
        break;
    case EQuoteScan::TakeLink:
        next = Find(here, rest, '"');
        break;
    case EQuoteScan::TakeHeadline:
    case EQuoteScan::TakeProvider:
        next = Find(here, rest, '<');
        break;
    case EQuoteScan::FindProvider:
        next = Find(here, rest, "<b>");
        break;
    case EQuoteScan::FindTime:
        next = Find(here, rest, '(');
        break;
    case EQuoteScan::TakeTime:
        next = Find(here, rest, ')');
        break;
    case EQuoteScan::Ended:
        break;
    }
    // The marker's distance equals the number of characters before it: in FindLink, "<a href=" has
    // the marker at 3, so three steps are plain and the fourth must be a real Step. If the end of
    // the page is nearer, it wins.
    return next < 0 ? room : std::min(room, next);
}

void CQuotePageScanner::TakePlain(int steps)
{
    // A run can be longer than the text left: with 5 steps and 3 characters left, three are taken
    // and two count as reading the terminating zero again, so m_scan stops at the end while
    // m_remaining still falls by five.
    const int inText = std::min(steps, m_length - m_scan);
    const char* here = m_text + m_scan;
    switch (m_state) {
    case EQuoteScan::TakeLink:
        m_link.Append(here, inText, steps - inText);
        break;
    case EQuoteScan::TakeHeadline:
        // Quotes are left out.
        for (int i = 0; i < inText && !m_headline.Full(); ++i) {
            if (here[i] != '\'' && here[i] != '"') {
                m_headline.Append(here[i]);
            }
        }
        m_headline.Append(here, 0, steps - inText);
        break;
    case EQuoteScan::TakeProvider:
        m_provider.Append(here, inText, steps - inText);
        break;
    case EQuoteScan::TakeTime:
        m_time.Append(here, inText, steps - inText);
        break;
    default:
        break;
    }
    m_scan += inText;
    m_remaining -= steps;
}

EQuoteStep CQuotePageScanner::Scan(int steps)
{
    EQuoteStep result = EQuoteStep::Scanning;
    while (steps > 0 && result == EQuoteStep::Scanning) {
        // PlainSteps can be 0, at a marker or at the end of the page, so the Step below is what
        // guarantees progress. When the run uses up all the steps, no Step follows and the next
        // call goes on from there.
        const int plain = std::min(steps, PlainSteps());
        TakePlain(plain);
        steps -= plain;
        if (steps > 0) {
            result = Step();
            --steps;
        }
    }
    return result;
}

CScanResult ScanQuotePage(const std::string& page)
{
    CScanResult result;
    CQuotePageScanner scanner;
    scanner.Start(page.c_str(), static_cast<int>(page.size()));
    for (;;) {
        EQuoteStep step = scanner.Scan(std::numeric_limits<int>::max());
        if (step == EQuoteStep::PageEnd) {
            break;
        }
        if (step == EQuoteStep::Item) {
            result.items.push_back(scanner.Item());
            // The item is stored before this test, so the last entry of the result can be one
            // without a time of day; callers must look at its flag.
            if (!scanner.Item().hasTimeOfDay) {
                break;
            }
        }
    }
    return result;
}

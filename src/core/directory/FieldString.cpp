/*
 * Builds '|'-joined record texts and cuts ranges of fields out of them by counting delimiters,
 * filling up with empty fields where a record is too short.
 */
#include "core/directory/FieldString.h"

#include <algorithm>

CFieldString CFieldString::Join(std::initializer_list<std::string> fields)
{
    std::string text;
    bool firstField = true;
    for (const std::string& field : fields) {
        // A flag rather than a test for empty text, so that an empty first field keeps its
        // delimiter: "" and "x" give "|x".
        if (!firstField) {
            text += kDelimiter;
        }
        text += field;
        firstField = false;
    }
    return CFieldString(std::move(text));
}

int CFieldString::CountOf(char c) const
{
    return static_cast<int>(std::count(m_text.begin(), m_text.end(), c));
}

CFieldString CFieldString::GetFields(int first, int last) const
{
    const std::size_t len = m_text.size();
    if (last < 0) {
        // The delimiter count is the last field's index: 2 for "a|b|c".
        last = CountOf(kDelimiter);
    }
    // In 64 bits, so that extreme indexes cannot overflow.
    const long long count = static_cast<long long>(last) - first + 1;
    if (first < 0 || count < 0) {
        return CFieldString();
    }

    std::size_t start = 0;
    for (int passed = 0; passed < first && start < len; ++start) {
        if (m_text[start] == kDelimiter) {
            ++passed;
        }
    }

    std::size_t end = start;
    long long missing = count;
    for (; missing > 0 && end < len; ++end) {
        if (m_text[end] == kDelimiter) {
            --missing;
        }
    }
    // Stand on the delimiter that closes the range.
    if (end > 0 && (end < len || missing == 0)) {
        --end;
    }

    if (start >= len) {
        // Empty fields still need their separators: fields 5 to 7 of "a|b" give "||".
        return CFieldString(std::string(count > 1 ? static_cast<std::size_t>(count - 1) : 0, kDelimiter));
    }
    if (end == 0) {
        return CFieldString();
    }
    if (end < len) {
        // For an empty range, such as 1 to 0, end lies one before start.
        return CFieldString(end > start ? m_text.substr(start, end - start) : std::string());
    }
    // The record ended before every wanted field was closed: the missing ones are empty.
    std::string result = m_text.substr(start);
    if (missing > 1) {
        // Fields 1 to 3 of "a|b" leave missing at 3, giving "b||".
        result.append(static_cast<std::size_t>(missing - 1), kDelimiter);
    }
    return CFieldString(std::move(result));
}

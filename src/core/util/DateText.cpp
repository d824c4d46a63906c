/*
 * Converts between calendar dates and seconds since 1970-01-01 UTC, and reads and writes the date
 * texts of feeds and HTTP. The two parsers split their text differently, but both end in
 * SecondsFromCivil and subtract the zone offset. They set the result only on success. HttpDate
 * goes the other way through CivilFromSeconds. Both directions count years from March, which puts
 * the leap day at the end of a year.
 */
#include "core/util/DateText.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "core/util/AsciiText.h"

namespace {

const char* const kMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division rounds toward zero, which is wrong for times before 1970. For -1 and 86400 it
    // gives 0, and the correction makes that -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

bool AllDigits(const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

int MonthOf(const std::string& token)
{
    // Only the first three letters count, so "Sept" and "September" both give 9. The result 0
    // means no month.
    if (token.size() < 3) {
        return 0;
    }
    const char a = AsciiLower(token[0]);
    const char b = AsciiLower(token[1]);
    const char c = AsciiLower(token[2]);
    for (int i = 0; i < 12; ++i) {
        if (kMonths[i][0] == a && kMonths[i][1] == b && kMonths[i][2] == c) {
            return i + 1;
        }
    }
    return 0;
}

// "+0500", "-04:00", "+05"; false when the text is not an offset.
bool NumericOffset(const std::string& text, int& seconds)
{
    if (text.size() < 3 || (text[0] != '+' && text[0] != '-')) {
        return false;
    }
    std::string digits;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == ':') {
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
        digits += text[i];
    }
    // Hours alone or hours and minutes are accepted. "-04:00" collects the digits 0400 and gives
    // -14400 seconds.
    if (digits.size() != 2 && digits.size() != 4) {
        return false;
    }
    const int hours = std::stoi(digits.substr(0, 2));
    const int minutes = digits.size() == 4 ? std::stoi(digits.substr(2, 2)) : 0;
    if (hours > 23 || minutes > 59) {
        return false;
    }
    seconds = (hours * 60 + minutes) * 60 * (text[0] == '-' ? -1 : 1);
    return true;
}

bool NamedZone(const std::string& token, int& seconds)
{
    static const struct
    {
        const char* name;
        int hours;
    } kZones[] = {{"gmt", 0},  {"ut", 0},   {"utc", 0},  {"z", 0},    {"est", -5}, {"edt", -4},
                  {"cst", -6}, {"cdt", -5}, {"mst", -7}, {"mdt", -6}, {"pst", -8}, {"pdt", -7}};
    const std::string lower = AsciiLowered(token);
    for (const auto& zone : kZones) {
        if (lower == zone.name) {
            seconds = zone.hours * 3600;
            return true;
        }
    }
    // Other letters (military zones, names nobody agrees on): RFC 2822 reads them as -0000.
    for (const char c : lower) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    seconds = 0;
    // Unknown names pass as offset 0 only up to five letters, so a longer word is not taken for a
    // zone.
    return !lower.empty() && lower.size() <= 5;
}

bool ParseClock(const std::string& token, int& hour, int& minute, int& second)
{
    int parts[3] = {0, 0, 0};
    int count = 0;
    std::string digits;
    // The loop runs one step past the end, so the last part is closed by the same code as those
    // before a colon.
    for (std::size_t i = 0; i <= token.size(); ++i) {
        if (i == token.size() || token[i] == ':') {
            // Two digits at most keep std::stoi in range, and the count test keeps a fourth part
            // from being written past the array.
            if (digits.empty() || digits.size() > 2 || count == 3) {
                return false;
            }
            parts[count++] = std::stoi(digits);
            digits.clear();
        } else if (std::isdigit(static_cast<unsigned char>(token[i]))) {
            digits += token[i];
        } else {
            return false;
        }
    }
    if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 60) {
        return false;
    }
    hour = parts[0];
    minute = parts[1];
    // A leap second, 60, is folded into 59, since the count of seconds has no place for it.
    // "23:59:60" reads as 23:59:59.
    second = parts[2] == 60 ? 59 : parts[2];
    return true;
}

int FullYear(int year, std::size_t digits)
{
    // The number of digits decides, not the value: "49" is 2049, "50" is 1950 and "103" is 2003,
    // but "0099" stays 99.
    if (digits <= 2) {
        return year < 50 ? 2000 + year : 1900 + year;
    }
    if (digits == 3) {
        return 1900 + year;
    }
    return year;
}

} // namespace

std::int64_t DaysFromCivil(int year, int month, int day)
{
    // January and February belong to the year before, because the counted year begins in March.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    // March is month 0 here, and the formula gives the days before a month: April, month 1, has
    // 155 / 5 = 31 before it.
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 the era is 4 and doe is 135080, so the sum is 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

std::int64_t SecondsFromCivil(int year, int month, int day, int hour, int minute, int second)
{
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

CCivilTime CivilFromSeconds(std::int64_t seconds)
{
    // Flooring keeps rest within 0 to 86399 for negative input too: -1 gives day -1 and rest
    // 86399, which is 1969-12-31 23:59:59.
    const std::int64_t days = FloorDiv(seconds, 86400);
    const std::int64_t rest = seconds - days * 86400;
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // The leap days passed so far in the era are taken out before dividing by 365; otherwise the
    // year would change too early.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    CCivilTime civil;
    civil.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    civil.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    civil.year = static_cast<int>(yoe + era * 400 + (civil.month <= 2 ? 1 : 0));
    civil.hour = static_cast<int>(rest / 3600);
    civil.minute = static_cast<int>(rest / 60 % 60);
    civil.second = static_cast<int>(rest % 60);
    // The remainder can be negative before 1970, so 7 is added and the remainder taken again.
    // Sunday is 0, as HttpDate's table of names expects.
    civil.weekday = static_cast<int>(((days + 4) % 7 + 7) % 7); // 1970-01-01 was a Thursday
    return civil;
}

bool ParseRfc822Date(const std::string& text, std::int64_t& utc)
{
    if (text.size() > 100) {
        return false;
    }
    std::vector<std::string> tokens;
    std::string current;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // A blank is supplied after the last character so that the final token is stored as well.
        const char c = i < text.size() ? text[i] : ' ';
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            if (!current.empty()) {
                tokens.push_back(current);
                current.clear();
            }
        } else if ((c == '+' || c == '-') && !current.empty() && current.find(':') != std::string::npos) {
            tokens.push_back(current); // "04:00:00+0000"
            current = c;
        } else {
            current += c;
        }
    }
    int month = 0;
    int day = -1;
    int year = -1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int zone = 0;
    bool haveClock = false;
    bool haveZone = false;
    std::vector<std::string> numbers;
    // The tokens are sorted by their form more than by position, which lets "Sun, 06 Nov 1994
    // 08:49:37 GMT" and "Sun Nov 6 08:49:37 1994" share the loop. The order of the tests matters:
    // plain digits are taken before zones, so a year may follow the clock.
    for (const std::string& token : tokens) {
        int offset = 0;
        // An offset such as "+05:00" has a colon too, so it is ruled out before the token is read
        // as a clock.
        if (!haveClock && token.find(':') != std::string::npos && !NumericOffset(token, offset)) {
            if (!ParseClock(token, hour, minute, second)) {
                return false;
            }
            haveClock = true;
        } else if (AllDigits(token)) {
            numbers.push_back(token);
        } else if (token.find('-') != std::string::npos && token[0] != '-' && token[0] != '+') {
            // RFC 850: "06-Nov-94"
            const auto first = token.find('-');
            const auto second = token.find('-', first + 1);
            if (second == std::string::npos || month != 0) {
                return false;
            }
            month = MonthOf(token.substr(first + 1, second - first - 1));
            numbers.push_back(token.substr(0, first));
            numbers.push_back(token.substr(second + 1));
            if (month == 0 || !AllDigits(numbers[numbers.size() - 1]) || !AllDigits(numbers[numbers.size() - 2])) {
                return false;
            }
        } else if (month == 0 && MonthOf(token) != 0 && !haveClock) {
            month = MonthOf(token);
        } else if (haveClock && !haveZone && (NumericOffset(token, offset) || NamedZone(token, offset))) {
            zone = offset;
            haveZone = true;
        } else if (!haveClock && month == 0 && numbers.empty()) {
            continue; // a day name
        } else if (!haveClock && std::isalpha(static_cast<unsigned char>(token[0])) && MonthOf(token) == 0) {
            continue; // a day name after the month ("Sun Nov 6" has none, but "Sunday" may follow a comma)
        } else {
            return false;
        }
    }
    if (month == 0 || numbers.size() != 2) {
        return false;
    }
    // A first number of more than two digits must be the year. With two short numbers the first is
    // the day unless it exceeds 31, so "94 Nov 6" gives day 6 and year 1994.
    std::size_t dayIndex = numbers[0].size() <= 2 ? 0 : 1;
    if (numbers[0].size() <= 2 && numbers[1].size() <= 2 && std::stoi(numbers[0]) > 31) {
        dayIndex = 1;
    }
    const std::string& yearText = numbers[1 - dayIndex];
    // The lengths are checked before std::stoi, which throws on a number too large for an int.
    if (numbers[dayIndex].size() > 2 || yearText.size() > 4) {
        return false;
    }
    day = std::stoi(numbers[dayIndex]);
    year = FullYear(std::stoi(yearText), yearText.size());
    if (day < 1 || day > 31) {
        return false;
    }
    // The offset is local time minus UTC, so 04:00 at -0500 becomes 09:00. Without a zone the time
    // is taken as UTC.
    utc = SecondsFromCivil(year, month, day, hour, minute, second) - zone;
    return true;
}

bool ParseIso8601Date(const std::string& text, std::int64_t& utc)
{
    const std::string t = AsciiTrimmed(text);
    auto digitsAt = [&](std::size_t pos, std::size_t count, int& value) {
        // The bounds test lets callers ask for digits at any position; text that is too short
        // simply fails.
        if (pos + count > t.size()) {
            return false;
        }
        value = 0;
        for (std::size_t i = pos; i < pos + count; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(t[i]))) {
                return false;
            }
            value = value * 10 + (t[i] - '0');
        }
        return true;
    };
    int year = 0;
    int month = 0;
    int day = 0;
    if (!digitsAt(0, 4, year) || t.size() < 10 || t[4] != '-' || !digitsAt(5, 2, month) || t[7] != '-' ||
        !digitsAt(8, 2, day) || month < 1 || month > 12 || day < 1 || day > 31) {
        return false;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    int zone = 0;
    // A date alone ends here and stands for midnight UTC.
    std::size_t pos = 10;
    if (pos < t.size()) {
        if (t[pos] != 'T' && t[pos] != 't' && t[pos] != ' ') {
            return false;
        }
        // Hour 24 is let through, and the arithmetic carries it over: 24:00 becomes 00:00 of the
        // next day.
        if (!digitsAt(pos + 1, 2, hour) || pos + 3 >= t.size() || t[pos + 3] != ':' || !digitsAt(pos + 4, 2, minute) ||
            hour > 24 || minute > 59) {
            return false;
        }
        // This steps over the separator and HH:MM, from position 10 to 16, where seconds, a
        // fraction or a zone may follow.
        pos += 6;
        if (pos < t.size() && t[pos] == ':') {
            if (!digitsAt(pos + 1, 2, second) || second > 60) {
                return false;
            }
            second = second == 60 ? 59 : second;
            pos += 3;
        }
        if (pos < t.size() && (t[pos] == '.' || t[pos] == ',')) {
            ++pos;
            // The digits of a fraction are skipped, so the time is cut to the whole second and not
            // rounded.
            while (pos < t.size() && std::isdigit(static_cast<unsigned char>(t[pos]))) {
                ++pos;
            }
        }
        if (pos < t.size()) {
            // The whole remainder must be a zone, so any other trailing text makes the date fail.
            const std::string rest = t.substr(pos);
            if (rest == "Z" || rest == "z") {
                zone = 0;
            } else if (!NumericOffset(rest, zone)) {
                return false;
            }
        }
    }
    utc = SecondsFromCivil(year, month, day, hour, minute, second) - zone;
    return true;
}

std::string HttpDate(std::int64_t utc)
{
    // The names are spelled out here because HTTP dates are English whatever the locale. The value
    // 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
    static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const CCivilTime c = CivilFromSeconds(utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[c.weekday], c.day,
                  kMonthNames[c.month - 1], c.year, c.hour, c.minute, c.second);
    return text;
}

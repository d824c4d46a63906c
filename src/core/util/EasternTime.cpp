/*
 * Converts UTC seconds to US Eastern clock time by working out the two clock changes of the year
 * concerned. EasternTimeText calls EasternCivil, which adds the offset from EasternOffsetSeconds
 * and lets CivilFromSeconds split the sum; NthSunday supplies the change days. No state is kept
 * between calls.
 */
#include "core/util/EasternTime.h"

#include <cstdio>

namespace {

constexpr int kStandard = -5 * 3600;
constexpr int kDaylight = -4 * 3600;

// Day of the month of the n-th Sunday (n = -1: the last).
int NthSunday(int year, int month, int n)
{
    // March 1, 2024 was a Friday (5), so the first Sunday is 1 + (7 - 5) % 7 = 3 and the second 3
    // + 7 = 10. The % 7 keeps a month that opens on a Sunday at day 1, not 8.
    const int firstWeekday = CivilFromSeconds(DaysFromCivil(year, month, 1) * 86400).weekday;
    int day = 1 + (7 - firstWeekday) % 7;
    if (n > 0) {
        return day + 7 * (n - 1);
    }
    const int length = static_cast<int>(DaysFromCivil(month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, 1) -
                                        DaysFromCivil(year, month, 1));
    while (day + 7 <= length) {
        day += 7;
    }
    return day;
}

} // namespace

int EasternOffsetSeconds(std::int64_t utc)
{
    // The clock changes lie far from New Year, when standard time holds, so the standard offset is
    // enough to find the year.
    const int year = CivilFromSeconds(utc + kStandard).year;
    int startMonth = 0;
    int startDay = 0;
    int endMonth = 0;
    int endDay = 0;
    if (year >= 2007) {
        startMonth = 3;
        startDay = NthSunday(year, 3, 2);
        endMonth = 11;
        endDay = NthSunday(year, 11, 1);
    } else if (year >= 1987) {
        startMonth = 4;
        startDay = NthSunday(year, 4, 1);
        endMonth = 10;
        endDay = NthSunday(year, 10, -1);
    } else if (year >= 1967) {
        startMonth = 4;
        startDay = NthSunday(year, 4, -1);
        endMonth = 10;
        endDay = NthSunday(year, 10, -1);
    } else {
        return kStandard;
    }
    // Both changes happen at 2:00 local time: 7:00 UTC in spring, 6:00 UTC in autumn.
    const std::int64_t start = SecondsFromCivil(year, startMonth, startDay, 2) - kStandard;
    const std::int64_t end = SecondsFromCivil(year, endMonth, endDay, 2) - kDaylight;
    // The end is exclusive: on November 3, 2024, 05:59:59 UTC is still 1:59:59 and 06:00 UTC is
    // 1:00 again.
    return utc >= start && utc < end ? kDaylight : kStandard;
}

CCivilTime EasternCivil(std::int64_t utc)
{
    return CivilFromSeconds(utc + EasternOffsetSeconds(utc));
}

std::string EasternTimeText(std::int64_t utc, std::int64_t nowUtc)
{
    static const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const CCivilTime when = EasternCivil(utc);
    const CCivilTime now = EasternCivil(nowUtc);
    char text[16];
    if (when.year == now.year && when.month == now.month && when.day == now.day) {
        // Hour 0 gives 12am, 12 gives 12pm and 13 gives 1pm.
        const int hour12 = when.hour % 12 == 0 ? 12 : when.hour % 12;
        std::snprintf(text, sizeof text, "%d:%02d%s", hour12, when.minute, when.hour < 12 ? "am" : "pm");
    } else {
        std::snprintf(text, sizeof text, "%s %d", kMonthNames[when.month - 1], when.day);
    }
    return text;
}

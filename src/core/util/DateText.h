#pragma once

#include <cstdint>
#include <string>

// Calendar arithmetic and the date forms feeds and HTTP use, without the C library's time zone state (no
// TZ, no localtime), so any thread may call them.

struct CCivilTime
{
    int year = 1970;
    int month = 1; // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4; // 0 Sunday
};

std::int64_t DaysFromCivil(int year, int month, int day);
// The proleptic Gregorian calendar; seconds counted as UTC counts them (no leap seconds).
std::int64_t SecondsFromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
CCivilTime CivilFromSeconds(std::int64_t seconds);

// RFC 822/2822 dates as RSS writes them ("Tue, 10 Jun 2003 04:00:00 GMT", "10 Jun 03 04:00 -0400", zone names
// EST/EDT/CST/.../UT/GMT/Z, "+05:30"), and the three HTTP-date forms (IMF-fixdate, RFC 850, asctime). A date
// without a zone is taken as UTC. False when the text is not a date.
bool ParseRfc822Date(const std::string& text, std::int64_t& utc);

// ISO 8601 / RFC 3339 as Atom writes them ("2024-11-01T16:30:59-04:00", "...Z", fractions, a date alone).
bool ParseIso8601Date(const std::string& text, std::int64_t& utc);

// "Sat, 19 Dec 2026 14:05:10 GMT"
std::string HttpDate(std::int64_t utc);

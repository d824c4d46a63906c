#pragma once

#include <cstdint>
#include <string>

#include "core/util/DateText.h"

// US Eastern time (EST, UTC-5; EDT, UTC-4) by the US daylight saving rules, computed here rather than through
// the C library's zone data, so that it needs no TZ setting and any thread may use it.

// Seconds to add to UTC: -18000 or -14400.
int EasternOffsetSeconds(std::int64_t utc);
CCivilTime EasternCivil(std::int64_t utc);
// The EST column's text: "9:45am" when utc falls on the same Eastern calendar day as nowUtc, else "Dec 12".
std::string EasternTimeText(std::int64_t utc, std::int64_t nowUtc);

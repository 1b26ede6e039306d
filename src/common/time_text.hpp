#pragma once
// Time texts shown to users, in local time unless told UTC.
#include <string>

#include "common/clock.hpp"

namespace kodrun {

// "20/12/2026 23:49:35": banners, the watch file and template data.
std::string FormatDayMonthYear(TimePoint at, bool utc = false);

// "23:49:35": progress rows on a terminal.
std::string FormatClock(TimePoint at);
// "2026-12-20T23:49:35.123456789+01:00" ("Z" for UTC); the fraction has up to nine digits with
// trailing zeros dropped, and is left out entirely when with_fraction is false or it is zero.
std::string FormatRFC3339(TimePoint at, bool with_fraction = true, bool utc = false);

// "2026-12-20T23:49:35.123+0100" ("Z" for UTC): the log line timestamp.
std::string FormatLogTimestamp(TimePoint at);

}  // namespace kodrun

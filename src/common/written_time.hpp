#pragma once
// The one time a generation writes into its documents and files, so that every file of one generation
// names the same moment, and a reproducible generation can name a fixed one.
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/result.hpp"

namespace kodrun {

struct WrittenTime {
    TimePoint At;
    // A fixed time is written in UTC, so that the bytes do not depend on the machine's time zone.
    bool UTC = false;
};

// The environment variable of the reproducible-builds convention: seconds since 1970 UTC.
inline constexpr const char* kSourceDateEpoch = "SOURCE_DATE_EPOCH";

// The time a SOURCE_DATE_EPOCH value names: decimal digits only, within what a time point holds.
Result<TimePoint> ParseSourceDateEpoch(std::string_view text);

// SOURCE_DATE_EPOCH of the process's environment; nothing when it is unset or empty. The only place
// it is read.
Result<std::optional<TimePoint>> SourceDateEpoch();

// "20/12/2026 23:49:35" and "2026-12-20T23:49:35+01:00" of the time, in UTC when it says so.
std::string FormatDayMonthYear(const WrittenTime& time);
std::string FormatRFC3339(const WrittenTime& time);

}  // namespace kodrun

/*
 * Turns a time point into text, in local time or UTC. ToLocal splits the instant into calendar
 * fields, nanoseconds and the offset from UTC, and each public formatter starts from that result.
 * The RFC 3339 and log forms share the date and offset helpers and differ in the fraction and the
 * colon.
 */
#include "common/time_text.hpp"

#include <cstdlib>
#include <ctime>

#include <fmt/format.h>

namespace kodrun {
namespace {

struct LocalTime {
    std::tm tm{};
    // Positive east of UTC, negative west; stays 0 when UTC was asked for.
    long offset_seconds = 0;
    long nanos = 0;
};

LocalTime ToLocal(TimePoint at, bool utc = false) {
    using namespace std::chrono;
    auto since_epoch = at.time_since_epoch();
    // floor rounds down before 1970 too, so nanos is never negative: 0.25 s before the epoch gives
    // second -1 and 750000000 nanoseconds.
    auto secs = floor<seconds>(since_epoch);
    LocalTime local;
    local.nanos = static_cast<long>(duration_cast<nanoseconds>(since_epoch - secs).count());
    std::time_t t = static_cast<std::time_t>(secs.count());
    if (utc) {
#ifdef _WIN32
        gmtime_s(&local.tm, &t);
#else
        gmtime_r(&t, &local.tm);
#endif
        return local;
    }
#ifdef _WIN32
    localtime_s(&local.tm, &t);
    // The local time read as UTC, less the instant: the offset in force then, summer time included.
    std::tm as_utc = local.tm;
    // Local 14:00 at 12:00 UTC gives 7200. The copy is there because _mkgmtime may change the
    // fields it is given.
    local.offset_seconds = static_cast<long>(_mkgmtime(&as_utc) - t);
#else
    localtime_r(&t, &local.tm);
    local.offset_seconds = local.tm.tm_gmtoff;
#endif
    return local;
}

std::string DateAndClock(const std::tm& tm) {
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string Offset(long offset_seconds, bool with_colon) {
    // A local zone that is level with UTC gets "Z" as well.
    if (offset_seconds == 0) return "Z";
    char sign = offset_seconds < 0 ? '-' : '+';
    // With the sign taken out first, -12600 gives 210 minutes and prints "-03:30", or "-0330"
    // without the colon.
    long minutes = std::labs(offset_seconds) / 60;
    return fmt::format("{}{:02}{}{:02}", sign, minutes / 60, with_colon ? ":" : "", minutes % 60);
}

}  // namespace

std::string FormatDayMonthYear(TimePoint at, bool utc) {
    auto local = ToLocal(at, utc);
    const auto& tm = local.tm;
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                       tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string FormatClock(TimePoint at) {
    const auto local = ToLocal(at);
    const auto& tm = local.tm;
    return fmt::format("{:02}:{:02}:{:02}", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string FormatRFC3339(TimePoint at, bool with_fraction, bool utc) {
    auto local = ToLocal(at, utc);
    std::string out = DateAndClock(local.tm);
    if (with_fraction && local.nanos != 0) {
        // Padding to nine digits keeps leading zeros: 50000000 becomes "050000000" and then ".05".
        // The trimming ends because nanos is not 0 here.
        std::string fraction = fmt::format("{:09}", local.nanos);
        while (fraction.back() == '0') fraction.pop_back();
        out += "." + fraction;
    }
    return out + Offset(local.offset_seconds, true);
}

std::string FormatLogTimestamp(TimePoint at) {
    auto local = ToLocal(at);
    // Cuts to whole milliseconds without rounding and keeps three digits: 1999999 nanoseconds
    // print ".001".
    return DateAndClock(local.tm) + fmt::format(".{:03}", local.nanos / 1000000) +
           Offset(local.offset_seconds, false);
}

}  // namespace kodrun

#include "common/written_time.hpp"

#include <charconv>
#include <cstdlib>

#include "common/time_text.hpp"

namespace kodrun {

Result<TimePoint> ParseSourceDateEpoch(std::string_view text) {
    int64_t seconds = 0;
    const char* end = text.data() + text.size();
    auto [stop, code] = std::from_chars(text.data(), end, seconds);
    // The largest seconds count whose nanoseconds still fit 64 bits, so the time point cannot wrap.
    constexpr int64_t kMaxSeconds = INT64_MAX / 1'000'000'000;
    if (text.empty() || text[0] < '0' || text[0] > '9' || code != std::errc() || stop != end ||
        seconds > kMaxSeconds) {
        return fail(ErrorKind::InvalidInput, "invalid {} '{}': it must be the seconds since 1970 in decimal",
                    kSourceDateEpoch, text);
    }
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::seconds(seconds)));
}

Result<std::optional<TimePoint>> SourceDateEpoch() {
    const char* value = std::getenv(kSourceDateEpoch);
    // Unset is a success without a value, while malformed text is an error, so a caller can tell
    // them apart.
    if (value == nullptr || *value == '\0') return std::optional<TimePoint>();
    auto parsed = ParseSourceDateEpoch(value);
    if (!parsed) return fail(parsed.error());
    return std::optional<TimePoint>(*parsed);
}

std::string FormatDayMonthYear(const WrittenTime& time) {
    return FormatDayMonthYear(time.At, time.UTC);
}
std::string FormatRFC3339(const WrittenTime& time) {
    return FormatRFC3339(time.At, false, time.UTC);
}

}  // namespace kodrun

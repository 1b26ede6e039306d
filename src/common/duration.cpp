/*
 * Formats a duration as short text, choosing the unit by magnitude and leaving the fraction to
 * FixedPoint.
 */
#include "common/duration.hpp"

#include <cstdint>

namespace kodrun {
namespace {

// value / 10^precision with trailing zeros of the fraction dropped.
std::string FixedPoint(uint64_t value, int precision) {
    uint64_t scale = 1;
    for (int i = 0; i < precision; ++i) scale *= 10;
    std::string out = std::to_string(value / scale);
    std::string fraction = std::to_string(value % scale);
    // Restores leading zeros lost in the conversion: 1005 with precision 3 splits into "1" and
    // "5", padded to "005", giving "1.005". The precision must be at least 1.
    fraction.insert(0, static_cast<size_t>(precision) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) out += "." + fraction;
    return out;
}

}  // namespace

std::string FormatDuration(std::chrono::nanoseconds duration) {
    int64_t ns = duration.count();
    if (ns == 0) return "0s";
    std::string sign = ns < 0 ? "-" : "";
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive value
    // does not fit the signed type.
    uint64_t magnitude = ns < 0 ? uint64_t(0) - static_cast<uint64_t>(ns) : static_cast<uint64_t>(ns);

    if (magnitude < 1000) return sign + std::to_string(magnitude) + "ns";
    if (magnitude < 1000'000) return sign + FixedPoint(magnitude, 3) + "µs";
    if (magnitude < 1000'000'000) return sign + FixedPoint(magnitude, 6) + "ms";

    uint64_t total_seconds = magnitude / 1000'000'000;
    uint64_t fraction_ns = magnitude % 1000'000'000;
    uint64_t hours = total_seconds / 3600;
    uint64_t minutes = total_seconds / 60 % 60;
    uint64_t seconds = total_seconds % 60;

    std::string out = sign;
    if (hours > 0) out += std::to_string(hours) + "h";
    if (hours > 0 || minutes > 0) out += std::to_string(minutes) + "m";
    // Rejoins seconds and fraction: 62.5 seconds leave 2500000000 here, which prints as "2.5"
    // after "1m".
    out += FixedPoint(seconds * 1000'000'000 + fraction_ns, 9) + "s";
    return out;
}

}  // namespace kodrun

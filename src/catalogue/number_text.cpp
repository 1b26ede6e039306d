/*
 * Scans a text from left to right, cuts out each number-like part and converts it through a double
 * into an integer. NumberEnd decides how far a part reaches and ParseTruncated accepts it only as
 * a whole. The first part that is refused ends the scan with its error, and the numbers found
 * before it are dropped.
 */
#include "catalogue/number_text.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace kodrun::catalogue {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The end of the number-like part that starts at `begin`, or `begin` when none starts there.
size_t NumberEnd(std::string_view text, size_t begin) {
    size_t pos = begin;
    // A minus counts only directly before a digit and needs no gap in front of it: "5-3" gives 5
    // and -3.
    if (pos < text.size() && text[pos] == '-') ++pos;
    if (pos >= text.size() || !IsDigit(text[pos])) return begin;
    while (pos < text.size() && (IsDigit(text[pos]) || text[pos] == ',')) ++pos;
    // One dot at most belongs to a part: "0..9" is cut into "0." and "9", with the second dot
    // skipped between them.
    if (pos < text.size() && text[pos] == '.') ++pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    return pos;
}

Result<int64_t> ParseTruncated(std::string_view part) {
    double value = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size()) {
        return fail(ErrorKind::InvalidInput, "parsing '{}': invalid number", part);
    }
    // Outside this range the truncation has no integer to give.
    if (!(std::fabs(value) < 9.2e18))
        return fail(ErrorKind::InvalidInput, "parsing '{}': number out of range", part);
    // The cast drops the fraction towards zero, so -1.9 gives -1. Casting a double that int64_t
    // cannot hold is undefined, hence the range check first.
    return static_cast<int64_t>(value);
}

}  // namespace

Result<std::vector<int64_t>> ExtractNumbers(std::string_view text) {
    std::vector<int64_t> numbers;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = NumberEnd(text, pos);
        if (end == pos) {
            ++pos;
            continue;
        }
        auto number = ParseTruncated(text.substr(pos, end - pos));
        if (!number) return fail(number.error());
        numbers.push_back(*number);
        pos = end;
    }
    if (numbers.empty()) return fail(ErrorKind::InvalidInput, "no numbers found");
    return numbers;
}

}  // namespace kodrun::catalogue

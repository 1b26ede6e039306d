/*
 * Writes a double as text in the notation that a format letter selects. FormatFloatVerb settles
 * NaN and the infinities first, then takes the digits from std::to_chars, from FormatFloat or
 * straight from the bits of the value. Helpers then adjust the exponent, prefix and case.
 */
#include "templating/float_text.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "common/text_form.hpp"

namespace kodrun::templating {
namespace {

// A negative precision asks std::to_chars for the shortest digits that read back as the same
// value.
std::string ToChars(double value, std::chars_format format, int precision) {
    // Fixed notation of a large number with a large precision needs about 310 + precision characters.
    std::string out(precision < 0 ? 64 : static_cast<std::size_t>(precision) + 400, '\0');
    auto result = precision < 0
                      ? std::to_chars(out.data(), out.data() + out.size(), value, format)
                      : std::to_chars(out.data(), out.data() + out.size(), value, format, precision);
    // std::to_chars writes no terminating NUL; its end pointer marks where the text stops.
    out.resize(static_cast<std::size_t>(result.ptr - out.data()));
    return out;
}

// Exponents have at least two digits, as in "1e+06" and "0x1p+00".
void WidenExponent(std::string& text, char marker) {
    auto pos = text.find(marker);
    if (pos == std::string::npos) return;
    // For "1p+0" this ends up at 3, past the sign; one digit remains, so a zero goes in before it
    // and gives "1p+00".
    std::size_t digits_at = pos + 1;
    if (digits_at < text.size() && (text[digits_at] == '+' || text[digits_at] == '-')) ++digits_at;
    if (text.size() - digits_at == 1) text.insert(digits_at, "0");
}

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string HexForm(double value, int precision, bool upper) {
    bool negative = std::signbit(value);
    // The sign is taken off first because it belongs before the prefix, which std::to_chars does
    // not write: -1 becomes "-0x1p+00".
    std::string digits = ToChars(std::fabs(value), std::chars_format::hex, precision);
    WidenExponent(digits, 'p');
    std::string out = negative ? "-0x" : "0x";
    out += digits;
    return upper ? Upper(out) : out;
}

// mantissa "p" binary exponent, as Go's %b writes a float64.
std::string BinaryExponentForm(double value) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    bool negative = bits >> 63;
    auto exponent = static_cast<int>((bits >> 52) & 0x7FF);
    // The low 52 bits are the stored fraction. A normal number has an implicit leading 1, added
    // below; an exponent field of 0 has none and counts as 1. So 1.0, with field 1023, gives
    // "4503599627370496p-52", and 0 gives "0p-1074".
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0) {
        exponent = 1;
    } else {
        mantissa |= std::uint64_t{1} << 52;
    }
    exponent -= 1023 + 52;
    std::string out = negative ? "-" : "";
    out += std::to_string(mantissa);
    out += 'p';
    if (exponent >= 0) out += '+';
    out += std::to_string(exponent);
    return out;
}

}  // namespace

std::string FormatFloatVerb(double value, char format, int precision) {
    // Handled before the switch, as BinaryExponentForm would read their bits as an ordinary number
    // and std::to_chars spells them differently.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    switch (format) {
        case 'e':
        case 'E': {
            std::string out = ToChars(value, std::chars_format::scientific, precision);
            WidenExponent(out, 'e');
            return format == 'E' ? Upper(out) : out;
        }
        case 'f':
            return ToChars(value, std::chars_format::fixed, precision);
        case 'g':
        case 'G': {
            std::string out;
            if (precision < 0) {
                out = FormatFloat(value);
            } else {
                // Here precision counts significant digits, and at least one is needed: 1234567
                // with precision 3 gives "1.23e+06".
                out = ToChars(value, std::chars_format::general, precision == 0 ? 1 : precision);
                WidenExponent(out, 'e');
            }
            return format == 'G' ? Upper(out) : out;
        }
        case 'x':
        case 'X':
            return HexForm(value, precision, format == 'X');
        case 'b':
            return BinaryExponentForm(value);
        default:
            return FormatFloat(value);
    }
}

}  // namespace kodrun::templating

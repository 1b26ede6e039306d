/*
 * Writes floating-point numbers with the fewest digits that read back as the same value.
 * std::to_chars supplies them in scientific form, and LayOut chooses between plain and exponent
 * notation. NaN, infinities and zero are answered before that, so LayOut can rely on finding
 * digits and an exponent.
 */
#include "common/text_form.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kodrun {

namespace {

// Lays out shortest round-trip digits given in scientific form ("d.ddde±x").
std::string LayOut(std::string sci) {
    bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    auto e_pos = sci.find('e');
    std::string digits = sci.substr(0, e_pos);
    int exponent = std::atoi(sci.c_str() + e_pos + 1);
    if (auto dot = digits.find('.'); dot != std::string::npos) digits.erase(dot, 1);

    std::string out = negative ? "-" : "";
    // Exponents from -4 to 5 are written plainly: 123456 stays as it is, while 1234567 becomes
    // 1.234567e+06 and 0.00001 becomes 1e-05.
    if (exponent < -4 || exponent >= 6) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        int magnitude = std::abs(exponent);
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
        return out;
    }
    if (exponent < 0) {
        out += "0.";
        // 1.5e-03 has the digits 15 and exponent -3, so two zeros go in between: 0.0015.
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    // exponent + 1 digits stand before the point: 1.2e+03 is padded to 1200, and 1.2345e+02 is
    // split into 123.45.
    auto int_len = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
    } else {
        out.append(digits, 0, int_len);
        out += '.';
        out.append(digits, int_len);
    }
    return out;
}

template <typename Float>
std::string FormatShortest(Float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return LayOut(std::string(buf, res.ptr));
}

}  // namespace

std::string FormatFloat(double value) {
    return FormatShortest(value);
}
std::string FormatFloat32(float value) {
    return FormatShortest(value);
}

}  // namespace kodrun

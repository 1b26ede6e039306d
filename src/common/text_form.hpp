#pragma once
// The default text form of values ("%v"): texts as they are, integers in decimal, floats in the
// shortest form that reads back, booleans as true/false, lists in brackets, absent values as "<nil>".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/result.hpp"

namespace kodrun {

inline constexpr std::string_view kNilText = "<nil>";

// Shortest digits that read back to the same number; exponent form for exponents from 6 up and below
// -4 ("1.234567e+06", "1e-05"); 3.0 prints "3".
std::string FormatFloat(double value);
// The same for a single-precision value: the fewest digits that read back to the same float (0.01f is
// "0.01").
std::string FormatFloat32(float value);

inline std::string FormatValue(const std::string& v) {
    return v;
}
inline std::string FormatValue(std::string_view v) {
    return std::string(v);
}
inline std::string FormatValue(const char* v) {
    return v ? std::string(v) : std::string(kNilText);
}
inline std::string FormatValue(bool v) {
    return v ? "true" : "false";
}
inline std::string FormatValue(double v) {
    return FormatFloat(v);
}
inline std::string FormatValue(float v) {
    return FormatFloat32(v);
}
inline std::string FormatValue(const Error& e) {
    return e.text;
}
inline std::string FormatValue(std::nullptr_t) {
    return std::string(kNilText);
}

template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) std::string FormatValue(T v) {
    return std::to_string(v);
}

template <typename T>
std::string FormatValue(const std::optional<T>& v) {
    return v ? FormatValue(*v) : std::string(kNilText);
}

template <typename T>
std::string FormatValue(const std::vector<T>& list) {
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) out += ' ';
        out += FormatValue(list[i]);
    }
    out += ']';
    return out;
}

}  // namespace kodrun

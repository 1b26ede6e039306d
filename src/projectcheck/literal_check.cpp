/*
 * Decides whether the text of an initial value has the form and range its declared type takes.
 * IsLiteralOf looks the type up in kTypes and hands the text to the check for its family. The
 * small readers take the view by reference and cut off what they have read, so they chain with
 * "&&", and the checks built on them also demand that nothing is left over. StripPrefix leaves the
 * text untouched when it returns false, which lets callers try one prefix after another.
 */
#include "projectcheck/literal_check.hpp"

#include <cctype>
#include <cstdint>
#include <map>
#include <string>

#include "common/text_case.hpp"

namespace kodrun::projectcheck {
namespace {

enum class Family { Bool, Signed, Unsigned, Real, Time, Date, TimeOfDay, DateAndTime, String, WString };

struct TypeRule {
    Family family;
    int bits = 0;  // of an integer type
};

// Keys are upper case, so a name must be raised before the lookup. The bit-string types (BYTE to
// LWORD) are held to the same ranges as unsigned integers.
const std::map<std::string, TypeRule, std::less<>> kTypes{
    {"BOOL", {Family::Bool}},          {"SINT", {Family::Signed, 8}},
    {"INT", {Family::Signed, 16}},     {"DINT", {Family::Signed, 32}},
    {"LINT", {Family::Signed, 64}},    {"USINT", {Family::Unsigned, 8}},
    {"UINT", {Family::Unsigned, 16}},  {"UDINT", {Family::Unsigned, 32}},
    {"ULINT", {Family::Unsigned, 64}}, {"BYTE", {Family::Unsigned, 8}},
    {"WORD", {Family::Unsigned, 16}},  {"DWORD", {Family::Unsigned, 32}},
    {"LWORD", {Family::Unsigned, 64}}, {"REAL", {Family::Real}},
    {"LREAL", {Family::Real}},         {"TIME", {Family::Time}},
    {"LTIME", {Family::Time}},         {"DATE", {Family::Date}},
    {"TOD", {Family::TimeOfDay}},      {"TIME_OF_DAY", {Family::TimeOfDay}},
    {"DT", {Family::DateAndTime}},     {"DATE_AND_TIME", {Family::DateAndTime}},
    {"STRING", {Family::String}},      {"WSTRING", {Family::WString}},
};

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Digits with single "_" between them; the digits of the base (10 or 16 with letters).
bool ReadDigits(std::string_view& text, int base, std::string* digits = nullptr) {
    // For bases up to 10 the valid digits end just below '0' + base: base 2 takes '0' and '1',
    // base 8 takes '0' to '7'.
    const auto valid = [base](char c) {
        if (base == 16) return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        return c >= '0' && c < static_cast<char>('0' + base);
    };
    size_t i = 0;
    // An underscore counts only between two digits: "1_000" is read whole and collected as "1000",
    // while "1_" stops after the "1" and leaves the "_" for the caller to refuse.
    while (i < text.size() && (valid(text[i]) || (text[i] == '_' && i > 0 && i + 1 < text.size() &&
                                                  valid(text[i + 1]) && text[i - 1] != '_'))) {
        if (digits != nullptr && text[i] != '_') *digits += text[i];
        ++i;
    }
    if (i == 0) return false;
    text.remove_prefix(i);
    return true;
}

// "PREFIX#" in any case, removed when present.
bool StripPrefix(std::string_view& text, std::string_view prefix) {
    // The "#" must follow the prefix directly, so "T" does not match the start of "TIME#20ms" and
    // the order in which prefixes are tried does not matter.
    if (text.size() <= prefix.size() || text[prefix.size()] != '#') return false;
    if (!EqualsIgnoringCase(text.substr(0, prefix.size()), prefix)) return false;
    text.remove_prefix(prefix.size() + 1);
    return true;
}

// Reads an optional sign, an optional base prefix and the digits, then tests the value against the
// width of the type. The sign is kept apart from the magnitude, so the lowest value of a signed
// type needs no special case.
bool IsInteger(std::string_view text, const TypeRule& rule) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    for (int b : {2, 8, 16}) {
        if (StripPrefix(text, std::to_string(b))) base = b;
    }
    // A minus sign is accepted with decimal digits only; "-16#10" is refused.
    if (base != 10 && negative) return false;
    std::string digits;
    if (!ReadDigits(text, base, &digits) || !text.empty()) return false;
    uint64_t value = 0;
    for (char c : digits) {
        const auto digit = static_cast<uint64_t>(
            IsDigit(c) ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
        const auto radix = static_cast<uint64_t>(base);
        // Tested before the multiplication, which would otherwise wrap around and let a huge
        // number pass as a small one.
        if (value > (UINT64_MAX - digit) / radix) return false;
        value = value * radix + digit;
    }
    if (rule.family == Family::Unsigned) {
        // "-0" still counts as zero for an unsigned type.
        if (negative && value != 0) return false;
        // 64 bits must be tested first, because shifting a 64-bit value by its full width is
        // undefined. Every value that got past the overflow test fits there; for 8 bits the limit
        // is 256, so 255 passes.
        return rule.bits == 64 || value < (uint64_t{1} << rule.bits);
    }
    // The negative side reaches one further: for INT the limit is 32768, so "-32768" passes and
    // "32768" does not.
    const uint64_t limit = uint64_t{1} << (rule.bits - 1);
    return negative ? value <= limit : value < limit;
}

// An integer, or a decimal with a point and an optional exponent: "1e+06" without a point is none.
bool IsReal(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    // Digits are required on both sides of the point: ".5" fails here and "5." at the second call.
    if (!ReadDigits(text, 10)) return false;
    if (text.empty()) return true;
    if (text[0] != '.') return false;
    text.remove_prefix(1);
    if (!ReadDigits(text, 10)) return false;
    if (text.empty()) return true;
    if (text[0] != 'e' && text[0] != 'E') return false;
    text.remove_prefix(1);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    return ReadDigits(text, 10) && text.empty();
}

// "T#1h2m3s", "T#-5.5s", "TIME#20ms": numbers each followed by a unit, "_" allowed between.
bool IsDuration(std::string_view text) {
    if (!StripPrefix(text, "T") && !StripPrefix(text, "TIME") && !StripPrefix(text, "LT") &&
        !StripPrefix(text, "LTIME")) {
        return false;
    }
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    bool any = false;
    while (!text.empty()) {
        // Only one "_" is dropped, and only after a finished part. A trailing one, as in "T#1h_",
        // then fails because no digits follow.
        if (any && text[0] == '_') text.remove_prefix(1);
        if (!ReadDigits(text, 10)) return false;
        if (!text.empty() && text[0] == '.') {
            text.remove_prefix(1);
            if (!ReadDigits(text, 10)) return false;
        }
        bool unit = false;
        // "ms" must come before "m": otherwise "20ms" would be read as 20 minutes, and the "s"
        // left over has no number.
        for (std::string_view u : {"ms", "us", "ns", "d", "h", "m", "s"}) {
            if (text.size() >= u.size() && EqualsIgnoringCase(text.substr(0, u.size()), u)) {
                text.remove_prefix(u.size());
                unit = true;
                break;
            }
        }
        if (!unit) return false;
        any = true;
    }
    // A prefix with nothing after it, such as "T#", is no duration.
    return any;
}

// A fixed number of digits with a value in [low, high].
bool ReadField(std::string_view& text, size_t width, int low, int high) {
    // The width is exact: "2024-1-05" fails, because the month field reads "1-" and meets a
    // character that is no digit. Callers need not restore the text, since they give up on the
    // first false.
    if (text.size() < width) return false;
    int value = 0;
    for (size_t i = 0; i < width; ++i) {
        if (!IsDigit(text[i])) return false;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(width);
    return value >= low && value <= high;
}

bool ReadSeparator(std::string_view& text, char separator) {
    if (text.empty() || text[0] != separator) return false;
    text.remove_prefix(1);
    return true;
}

bool ReadDate(std::string_view& text) {
    return ReadField(text, 4, 0, 9999) && ReadSeparator(text, '-') && ReadField(text, 2, 1, 12) &&
           ReadSeparator(text, '-') && ReadField(text, 2, 1, 31);
}

bool ReadTimeOfDay(std::string_view& text) {
    if (!(ReadField(text, 2, 0, 23) && ReadSeparator(text, ':') && ReadField(text, 2, 0, 59) &&
          ReadSeparator(text, ':') && ReadField(text, 2, 0, 59))) {
        return false;
    }
    // A fraction of a second is optional, but a point must have digits after it.
    if (!text.empty() && text[0] == '.') {
        text.remove_prefix(1);
        return ReadDigits(text, 10);
    }
    return true;
}

bool IsDateLiteral(std::string_view text, Family family) {
    switch (family) {
        case Family::Date:
            if (!StripPrefix(text, "D") && !StripPrefix(text, "DATE")) return false;
            return ReadDate(text) && text.empty();
        case Family::TimeOfDay:
            if (!StripPrefix(text, "TOD") && !StripPrefix(text, "TIME_OF_DAY")) return false;
            return ReadTimeOfDay(text) && text.empty();
        // Stands for DateAndTime, the one other family IsLiteralOf passes in. A "-" joins the two
        // halves, as in "DT#2024-01-31-12:30:00".
        default:
            if (!StripPrefix(text, "DT") && !StripPrefix(text, "DATE_AND_TIME")) return false;
            return ReadDate(text) && ReadSeparator(text, '-') && ReadTimeOfDay(text) && text.empty();
    }
}

// Quoted, with every quote inside escaped and every "$" starting a known escape.
bool IsQuoted(std::string_view text, char quote) {
    // A lone quote would be both front and back, so the length test is what refuses it.
    if (text.size() < 2 || text.front() != quote || text.back() != quote) return false;
    const std::string_view inner = text.substr(1, text.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == quote) return false;
        if (inner[i] != '$') continue;
        // A "$" at the very end would escape the closing quote, so that text is not terminated:
        // "'abc$'" is refused.
        if (i + 1 >= inner.size()) return false;
        const char next = static_cast<char>(std::toupper(static_cast<unsigned char>(inner[i + 1])));
        if (next == '$' || next == '\'' || next == '"' || next == 'L' || next == 'N' || next == 'P' ||
            next == 'R' || next == 'T') {
            ++i;
        } else if (i + 2 < inner.size() && std::isxdigit(static_cast<unsigned char>(inner[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(inner[i + 2]))) {
            // Skips the two hex digits, as in "$41"; the loop's own step passes the "$".
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<bool> IsLiteralOf(std::string_view type_name, std::string_view text) {
    std::string name = AsciiUpper(std::string(type_name));
    // Drops a length or subrange so that the bare type name is looked up: "string(20)" becomes
    // "STRING".
    if (const size_t length = name.find_first_of("(["); length != std::string::npos) name.resize(length);
    const auto found = kTypes.find(name);
    if (found == kTypes.end()) return std::nullopt;
    const TypeRule& rule = found->second;
    switch (rule.family) {
        case Family::Bool: {
            // The type prefix is optional here and for numbers, so the result is ignored. Times
            // and dates are refused without theirs.
            StripPrefix(text, "BOOL");
            return EqualsIgnoringCase(text, "TRUE") || EqualsIgnoringCase(text, "FALSE") || text == "0" ||
                   text == "1";
        }
        case Family::Signed:
        case Family::Unsigned:
            // Only the type's own name is taken off, ahead of a base: "WORD#16#FF" leaves "16#FF",
            // while "INT#5" is refused for a WORD.
            StripPrefix(text, name);
            return IsInteger(text, rule);
        case Family::Real:
            StripPrefix(text, name);
            return IsReal(text);
        case Family::Time:
            return IsDuration(text);
        case Family::Date:
        case Family::TimeOfDay:
        case Family::DateAndTime:
            return IsDateLiteral(text, rule.family);
        case Family::String:
            return IsQuoted(text, '\'');
        case Family::WString:
            return IsQuoted(text, '"');
    }
    return std::nullopt;
}

}  // namespace kodrun::projectcheck

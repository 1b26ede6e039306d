/*
 * Turns a JSON value into the text of an IEC literal for a named PLC type, or into an error that
 * says why it does not fit. TypedLiteral looks the type up and hands the value to the converter of
 * its kind. Texts that already are valid literals mostly pass through as written, while numbers
 * and plain forms are written anew. The parsers underneath return an empty optional or false, and
 * the converters turn that into the error message. Nothing here keeps state between calls.
 */
#include "dms/typed_literal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "common/iec_types.hpp"
#include "common/text_case.hpp"
#include "common/text_form.hpp"
#include "dms/value_text.hpp"

namespace kodrun::dms {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits of the base, with single underscores between them; the value when it fits 64 bits.
std::optional<uint64_t> ReadDigits(std::string_view text, unsigned base) {
    // Together with the check for a doubled underscore in the loop this leaves only single
    // underscores between digits: "1_000" passes, "_1", "1_" and "1__0" do not.
    if (text.empty() || text.front() == '_' || text.back() == '_') return std::nullopt;
    uint64_t value = 0;
    char previous = 0;
    for (const char c : text) {
        if (c == '_') {
            if (previous == '_') return std::nullopt;
            previous = c;
            continue;
        }
        previous = c;
        const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        unsigned digit = 0;
        if (IsDigit(lower)) {
            digit = static_cast<unsigned>(lower - '0');
        } else if (lower >= 'a' && lower <= 'f') {
            digit = static_cast<unsigned>(lower - 'a' + 10);
        } else {
            return std::nullopt;
        }
        // Letters were read as 10 to 15 whatever the base, so this is what refuses "A" in a
        // decimal number or "8" in an octal one.
        if (digit >= base) return std::nullopt;
        // Tests for overflow before multiplying. In base 10, after 1844674407370955161 a next
        // digit 5 still fits (the 64-bit maximum ends in ...1615), while a 6 lowers the limit to
        // 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

// Sign and magnitude are kept apart so that one type holds both the lowest signed and the highest
// unsigned 64-bit number.
struct WholeNumber {
    bool negative = false;
    uint64_t magnitude = 0;
};

// "-42", "+7", "1_000", "16#FF", "2#1010", "8#17"; none for anything else or beyond 64 bits.
std::optional<WholeNumber> ReadIntegerText(std::string_view text) {
    WholeNumber number;
    if (const auto hash = text.find('#'); hash != std::string_view::npos) {
        const std::string_view base = text.substr(0, hash);
        // The base is compared as text, so a sign in front of it ("-16#FF") is refused, as is any
        // base other than 2, 8 and 16. A sign behind the "#" fails in ReadDigits.
        const unsigned radix = base == "2" ? 2 : base == "8" ? 8 : base == "16" ? 16 : 0;
        if (radix == 0) return std::nullopt;
        auto value = ReadDigits(text.substr(hash + 1), radix);
        if (!value) return std::nullopt;
        number.magnitude = *value;
        return number;
    }
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        number.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    auto value = ReadDigits(text, 10);
    if (!value) return std::nullopt;
    number.magnitude = *value;
    return number;
}

bool InRange(const WholeNumber& number, const IecType& type) {
    // A negative zero counts as zero, so the text "-0" also fits a type whose minimum is 0.
    if (!number.negative || number.magnitude == 0) return number.magnitude <= type.max;
    // For a minimum of -32768 the limit below is 32767 + 1 = 32768, so -32768 fits and -32769 does
    // not.
    if (type.min >= 0) return false;
    // -(min + 1) + 1 without overflowing at the lowest LINT.
    return number.magnitude <= static_cast<uint64_t>(-(type.min + 1)) + 1;
}

std::string RangeText(const IecType& type) {
    return fmt::format("{}..{}", type.min, type.max);
}

tl::unexpected<Error> OutOfRange(std::string_view shown, const IecType& type) {
    return fail(ErrorKind::InvalidInput, "{} is out of the range of {} ({})", shown, type.name,
                RangeText(type));
}

// The text in `what` goes into the message as given; callers put quotes around string values
// themselves, which tells the text '5' from the number 5.
tl::unexpected<Error> NotA(const IecType& type, std::string_view what) {
    return fail(ErrorKind::InvalidInput, "{} is no {} literal", what, type.name);
}

Result<std::string> IntegerLiteral(const Any& value, const IecType& type) {
    const std::string shown = FormatAnyValue(value);
    WholeNumber number;
    // Asked before the signed case because an unsigned JSON number counts as an integer number
    // too, and reading it as int64_t would spoil values above the signed maximum.
    if (value.is_number_unsigned()) {
        number.magnitude = value.get<uint64_t>();
    } else if (value.is_number_integer()) {
        const auto signed_value = value.get<int64_t>();
        number.negative = signed_value < 0;
        // Adding one before negating keeps the lowest int64_t from overflowing: -42 gives 41 + 1 =
        // 42.
        number.magnitude = number.negative ? static_cast<uint64_t>(-(signed_value + 1)) + 1
                                           : static_cast<uint64_t>(signed_value);
    } else if (value.is_number_float()) {
        const double real = value.get<double>();
        if (!std::isfinite(real)) return NotA(type, shown);
        // A float is accepted when it has no fraction: 3.0 becomes "3", 3.5 is refused instead of
        // rounded.
        if (real != std::trunc(real)) return fail(ErrorKind::InvalidInput, "{} is no whole number", shown);
        // Beyond 2^64 no integer type holds it.
        if (std::fabs(real) >= 18446744073709551616.0) return OutOfRange(shown, type);
        number.negative = real < 0;
        // The conversion is defined because the magnitude is known to be finite and below 2^64
        // here.
        number.magnitude = static_cast<uint64_t>(std::fabs(real));
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        auto read = ReadIntegerText(text);
        if (!read) return NotA(type, "'" + text + "'");
        if (!InRange(*read, type)) return OutOfRange(text, type);
        // Returned as written, so the base and the underscores of "16#FF" or "1_000" survive. The
        // range test took the based number as a plain magnitude: 16#FFFF is 65535 and does not fit
        // a type that ends at 32767.
        return text;
    } else {
        return NotA(type, shown);
    }
    if (!InRange(number, type)) return OutOfRange(shown, type);
    return number.negative && number.magnitude != 0 ? "-" + std::to_string(number.magnitude)
                                                    : std::to_string(number.magnitude);
}

// "1e+06" → "1.0E6", "-2.5e-05" → "-2.5E-5"; forms without an exponent unchanged.
std::string RealText(double real) {
    const std::string shown = FormatFloat(real);
    const auto e = shown.find('e');
    if (e == std::string::npos) return shown;
    std::string mantissa = shown.substr(0, e);
    // A mantissa without a point gets one, because a literal with an exponent needs it;
    // IsRealLiteralText refuses "1E6" for the same reason.
    if (mantissa.find('.') == std::string::npos) mantissa += ".0";
    std::string_view exponent = std::string_view(shown).substr(e + 1);
    // The sign is remembered before it is stripped, since the leading zeros stand behind it: "-05"
    // becomes "5" with negative set. The last digit is kept, so an exponent of "00" ends as "0".
    const bool negative = !exponent.empty() && exponent.front() == '-';
    if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) exponent.remove_prefix(1);
    while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
    return mantissa + "E" + (negative ? "-" : "") + std::string(exponent);
}

// A decimal integer, or digits "." digits with an optional exponent: what IEC reads as a real.
bool IsRealLiteralText(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    const auto dot = text.find('.');
    const auto e = text.find_first_of("eE");
    // Without a point the text must be a plain integer. One beyond 64 bits fails here, and
    // RealLiteral then reads it as another number form and rewrites it.
    if (dot == std::string_view::npos) return e == std::string_view::npos && ReadDigits(text, 10).has_value();
    if (!ReadDigits(text.substr(0, dot), 10)) return false;
    // An "e" found here stands behind the point, because one before it would have failed as a
    // digit of the whole part; the length e - dot - 1 therefore cannot wrap around.
    const std::string_view fraction = text.substr(dot + 1, e == std::string_view::npos ? e : e - dot - 1);
    if (fraction.empty() ||
        !std::all_of(fraction.begin(), fraction.end(), [](char c) { return IsDigit(c) || c == '_'; })) {
        return false;
    }
    if (e == std::string_view::npos) return true;
    std::string_view exponent = text.substr(e + 1);
    if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) exponent.remove_prefix(1);
    return ReadDigits(exponent, 10).has_value();
}

Result<std::string> CheckedReal(double real, const IecType& type, std::string_view shown) {
    if (!std::isfinite(real)) return NotA(type, shown);
    // Only single precision types need this limit; the value is already a finite double.
    if (type.single_precision && std::fabs(real) > std::numeric_limits<float>::max()) {
        return fail(ErrorKind::InvalidInput, "{} is out of the range of REAL", shown);
    }
    return RealText(real);
}

Result<std::string> RealLiteral(const Any& value, const IecType& type) {
    // Integers go out without a decimal point, a form that IsRealLiteralText accepts for texts as
    // well.
    if (value.is_number_integer() || value.is_number_unsigned()) return FormatAnyValue(value);
    if (value.is_number_float()) {
        const double real = value.get<double>();
        return CheckedReal(real, type, FormatFloat(real));
    }
    if (!value.is_string()) return NotA(type, FormatAnyValue(value));
    const std::string& text = value.get_ref<const std::string&>();
    const std::string quoted = "'" + text + "'";
    if (IsRealLiteralText(text)) {
        // Kept as written once it is known to be finite and within the type.
        std::string plain;
        for (const char c : text) {
            // std::from_chars takes neither underscores nor a leading plus, so "+1_000.5" is read
            // as "1000.5". The text returned below still has them.
            if (c != '_' && c != '+') plain += c;
        }
        double real = 0;
        std::from_chars(plain.data(), plain.data() + plain.size(), real);
        if (auto checked = CheckedReal(real, type, quoted); !checked) return checked;
        return text;
    }
    // Other number forms ("1e6") are read and written anew; "nan" and "inf" are no numbers here.
    double real = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), real);
    // The whole text must be consumed, so "1.5bar" is refused. The test of the first character
    // keeps out "nan" and "inf"; "-inf" gets past it and is refused by CheckedReal as not finite.
    const bool number = !text.empty() && error == std::errc() && end == text.data() + text.size() &&
                        (IsDigit(text.front()) || text.front() == '-' || text.front() == '.');
    if (!number) return NotA(type, quoted);
    return CheckedReal(real, type, quoted);
}

Result<std::string> BoolLiteral(const Any& value, const IecType& type) {
    if (value.is_boolean()) return FormatAnyValue(value);
    if (value.is_number_integer() || value.is_number_unsigned()) {
        const std::string shown = FormatAnyValue(value);
        // Of the numbers only the integers 0 and 1 stand for a BOOL; a float such as 1.0 falls
        // through to the refusal at the end.
        if (shown == "0" || shown == "1") return shown;
        return NotA(type, shown);
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (EqualsIgnoringCase(text, "true") || EqualsIgnoringCase(text, "false") || text == "0" ||
            text == "1")
            return text;
        return NotA(type, "'" + text + "'");
    }
    return NotA(type, FormatAnyValue(value));
}

// The part after a prefix "<name>#" (any case) of one of the names; none without one.
std::optional<std::string_view> AfterPrefix(std::string_view text,
                                            std::initializer_list<std::string_view> names) {
    const auto hash = text.find('#');
    if (hash == std::string_view::npos) return std::nullopt;
    // The whole part before the first "#" must equal a name, so "DT#..." is not taken for "T#...".
    // The result is a view into the caller's text and must not outlive it.
    for (const std::string_view name : names) {
        if (EqualsIgnoringCase(text.substr(0, hash), name)) return text.substr(hash + 1);
    }
    return std::nullopt;
}

// Number-unit parts: "1h30m", "-5s", "1.5d", "250ms", with underscores between parts.
bool IsDurationBody(std::string_view body) {
    if (!body.empty() && body.front() == '-') body.remove_prefix(1);
    bool any = false;
    while (!body.empty()) {
        // An underscore is skipped only after a finished part, and digits must follow it: "1h_30m"
        // passes, "_1h" and "1h_" do not.
        if (any && body.front() == '_') body.remove_prefix(1);
        std::size_t digits = 0;
        while (digits < body.size() && IsDigit(body[digits])) ++digits;
        if (digits == 0) return false;
        if (digits < body.size() && body[digits] == '.') {
            ++digits;
            const std::size_t fraction = digits;
            while (digits < body.size() && IsDigit(body[digits])) ++digits;
            if (digits == fraction) return false;
        }
        body.remove_prefix(digits);
        // Two letters are tried before one, otherwise "250ms" would be read as 250 minutes with a
        // stray "s". In "1h30m" the two characters are "h3", no two-letter unit, so only the "h"
        // is taken.
        const std::string unit = AsciiLower(std::string(body.substr(0, 2)));
        if (unit == "ms" || unit == "us" || unit == "ns") {
            body.remove_prefix(2);
        } else if (!unit.empty() && (unit[0] == 'd' || unit[0] == 'h' || unit[0] == 'm' || unit[0] == 's')) {
            body.remove_prefix(1);
        } else {
            return false;
        }
        any = true;
    }
    return any;
}

Result<std::string> DurationLiteral(const Any& value, const IecType& type) {
    if (value.is_number_integer() || value.is_number_unsigned()) {
        // A bare integer counts as milliseconds: 250 becomes "T#250ms", -5 becomes "T#-5ms". A
        // float is refused.
        return fmt::format("T#{}ms", FormatAnyValue(value));
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // A text needs its prefix; "5s" alone is refused. The type does not decide which of the
        // prefixes is allowed.
        if (auto body = AfterPrefix(text, {"T", "TIME", "LT", "LTIME"}); body && IsDurationBody(*body))
            return text;
        return NotA(type, "'" + text + "'");
    }
    return NotA(type, FormatAnyValue(value));
}

// Exactly `count` digits at `at`, as a number.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
    // The length is checked here, so callers may ask for digits at positions a short text does not
    // have.
    if (at + count > text.size()) return std::nullopt;
    int number = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i])) return std::nullopt;
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

bool IsDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const auto year = Digits(text, 0, 4);
    const auto month = Digits(text, 5, 2);
    const auto day = Digits(text, 8, 2);
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1) return false;
    // February is listed with 29 days, and the return below takes the 29th away outside leap
    // years: 2000-02-29 and 2024-02-29 pass, 1900-02-29 does not.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
    return *day <= kDays[*month - 1] && !(*month == 2 && *day == 29 && !leap);
}

// "hh:mm:ss" with an optional fraction; with seconds_optional also "hh:mm" (returned with ":00").
std::optional<std::string> DayTime(std::string_view text, bool seconds_optional) {
    const auto hour = Digits(text, 0, 2);
    const auto minute = Digits(text, 3, 2);
    // The length is tested before text[2] is touched. Hours end at 23, so "24:00:00" is refused.
    if (text.size() < 5 || text[2] != ':' || !hour || !minute || *hour > 23 || *minute > 59)
        return std::nullopt;
    if (text.size() == 5) return seconds_optional ? std::optional(std::string(text) + ":00") : std::nullopt;
    // Texts of six or seven characters end here, because Digits finds no two digits for the
    // seconds.
    const auto second = Digits(text, 6, 2);
    if (text[5] != ':' || !second || *second > 59) return std::nullopt;
    if (text.size() == 8) return std::string(text);
    if (text[8] != '.' || text.size() == 9) return std::nullopt;
    for (std::size_t i = 9; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return std::nullopt;
    }
    return std::string(text);
}

Result<std::string> CalendarLiteral(const Any& value, const IecType& type) {
    if (!value.is_string()) return NotA(type, FormatAnyValue(value));
    const std::string& text = value.get_ref<const std::string&>();
    const auto refused = NotA(type, "'" + text + "'");
    switch (type.kind) {
        case IecTypeKind::Date:
            // A text with a known prefix is judged by its body alone and returned as written; only
            // a text without one gets the prefix added, so "2024-05-01" becomes "D#2024-05-01".
            if (auto body = AfterPrefix(text, {"D", "DATE", "LD", "LDATE"})) {
                if (IsDate(*body)) return text;
            } else if (IsDate(text)) {
                return "D#" + text;
            }
            return refused;
        case IecTypeKind::TimeOfDay:
            if (auto body = AfterPrefix(text, {"TOD", "TIME_OF_DAY", "LTOD"})) {
                // Seconds are required behind a prefix because that text is passed on unchanged.
                // The plain form is rebuilt and may leave them out: "06:30" becomes
                // "TOD#06:30:00".
                if (DayTime(*body, false)) return text;
            } else if (auto time = DayTime(text, true)) {
                return "TOD#" + *time;
            }
            return refused;
        // TypedLiteral sends only the three calendar kinds here, so what remains is date and time.
        default:
            break;
    }
    if (auto body = AfterPrefix(text, {"DT", "DATE_AND_TIME", "LDT"})) {
        // More than 11 characters guarantee the ten of the date, the separator and at least one of
        // the time, which keeps the index and both substr calls in range.
        if (body->size() > 11 && (*body)[10] == '-' && IsDate(body->substr(0, 10)) &&
            DayTime(body->substr(11), false)) {
            return text;
        }
    } else if (text.size() > 11 && (text[10] == 'T' || text[10] == ' ' || text[10] == '-') &&
               IsDate(std::string_view(text).substr(0, 10))) {
        // "2024-05-01T06:30" becomes "DT#2024-05-01-06:30:00", whichever of the three separators
        // was used. A time zone suffix such as "Z" makes DayTime refuse the text.
        if (auto time = DayTime(std::string_view(text).substr(11), true)) {
            return "DT#" + text.substr(0, 10) + "-" + *time;
        }
    }
    return refused;
}

// Code points of a UTF-8 text, counting each byte that starts no sequence continuation.
std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // UTF-8 continuation bytes have the top bits 10, so the two bytes of "ä" count as one
        // character.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

Result<std::string> StringLiteral(const Any& value, const IecType& type) {
    if (value.is_null() || value.is_array() || value.is_object()) return NotA(type, FormatAnyValue(value));
    const std::string text = FormatAnyValue(value);
    // Measured before quoting, so the escape signs added afterwards do not use up the declared
    // length.
    if (type.length && CharacterCount(text) > *type.length) {
        return fail(ErrorKind::InvalidInput, "'{}' is longer than the {} characters of {}({})", text,
                    *type.length, type.name, *type.length);
    }
    return QuotedStringLiteral(text, type.kind == IecTypeKind::WString);
}

}  // namespace

std::string QuotedStringLiteral(std::string_view text, bool wide) {
    const char quote = wide ? '"' : '\'';
    std::string out(1, quote);
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters; as unsigned they reach the last branch and UTF-8 sequences are
        // copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        // Only the quote in use is escaped: "it's" becomes 'it$'s' in a narrow literal and keeps
        // its apostrophe in a wide one.
        if (c == quote || c == '$') {
            out += '$';
            out += c;
        } else if (c == '\n') {
            out += "$N";
        } else if (c == '\r') {
            out += "$R";
        } else if (c == '\t') {
            out += "$T";
        } else if (c == '\f') {
            out += "$P";
        } else if (byte < 0x20 || byte == 0x7f) {
            // A wide literal takes four hex digits, a narrow one two: byte 0x1B becomes "$001B" or
            // "$1B".
            out += wide ? fmt::format("${:04X}", byte) : fmt::format("${:02X}", byte);
        } else {
            out += c;
        }
    }
    out += quote;
    return out;
}

Result<std::string> TypedLiteral(const Any& value, std::string_view type_name) {
    const std::optional<IecType> type = FindElementaryType(type_name);
    if (value.is_null()) return fail(ErrorKind::InvalidInput, "no value");
    // A type that is not elementary has no rules to check against, so a scalar goes out as its
    // plain text, strings without quotes.
    if (!type) {
        if (value.is_array() || value.is_object()) {
            return fail(ErrorKind::InvalidInput, "{} is no literal", FormatAnyValue(value));
        }
        return FormatAnyValue(value);
    }
    switch (type->kind) {
        case IecTypeKind::Bool:
            return BoolLiteral(value, *type);
        case IecTypeKind::Integer:
            return IntegerLiteral(value, *type);
        case IecTypeKind::Real:
            return RealLiteral(value, *type);
        case IecTypeKind::Duration:
            return DurationLiteral(value, *type);
        case IecTypeKind::Date:
        case IecTypeKind::TimeOfDay:
        case IecTypeKind::DateAndTime:
            return CalendarLiteral(value, *type);
        case IecTypeKind::String:
        case IecTypeKind::WString:
            return StringLiteral(value, *type);
    }
    return FormatAnyValue(value);
}

}  // namespace kodrun::dms

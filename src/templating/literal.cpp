/*
 * Reads the literals of template actions into their values. UnquoteText and UnquoteRune share
 * UnquoteChar, which takes one character or escape off the front of a view and leaves the rest for
 * the next call. ParseNumberLiteral first tries the text as an integer through ParseMagnitude and
 * turns to ParseFloatText only when no integer reading fits; it then records which of the int,
 * uint and float readings hold the value exactly enough to be used. Malformed input comes back as
 * an error value, and the functions keep no state between calls.
 */
#include "templating/literal.hpp"

#include <charconv>
#include <optional>

#include "templating/quote.hpp"
#include "templating/utf8.hpp"

namespace kodrun::templating {
namespace {

constexpr std::string_view kInvalidSyntax = "invalid syntax";

// Changes ASCII letters only, whatever the locale; other bytes come back as they are.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Letters run on from 10 up to 35 for 'z', and 99 stands for no digit. Both lie outside the bases
// used here, so callers need just one comparison with the base.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 99;
}

struct Unquoted {
    char32_t value;
    bool multibyte;
};

// One character of a quoted literal, escapes resolved; advances text past it.
std::optional<Unquoted> UnquoteChar(std::string_view& text, char quote) {
    if (text.empty()) return std::nullopt;
    char c = text[0];
    // A bare quote cannot be part of the content. UnquoteText has already cut off the outer
    // quotes, so one found here is an error, and for UnquoteRune it means the empty ''.
    if (c == quote) return std::nullopt;
    if (static_cast<unsigned char>(c) >= 0x80) {
        std::size_t width = 1;
        char32_t r = DecodeRune(text, width);
        text.remove_prefix(width);
        return Unquoted{r, true};
    }
    if (c != '\\') {
        text.remove_prefix(1);
        return Unquoted{static_cast<unsigned char>(c), false};
    }
    // A backslash with nothing after it, as in the body of "\".
    if (text.size() < 2) return std::nullopt;
    char escape = text[1];
    text.remove_prefix(2);
    switch (escape) {
        case 'a':
            return Unquoted{'\a', false};
        case 'b':
            return Unquoted{'\b', false};
        case 'f':
            return Unquoted{'\f', false};
        case 'n':
            return Unquoted{'\n', false};
        case 'r':
            return Unquoted{'\r', false};
        case 't':
            return Unquoted{'\t', false};
        case 'v':
            return Unquoted{'\v', false};
        case '\\':
            return Unquoted{'\\', false};
        case '\'':
        case '"':
            // Each kind of literal may escape only its own quote: \" is refused in a rune constant
            // and \' in a text.
            if (escape != quote) return std::nullopt;
            return Unquoted{static_cast<char32_t>(escape), false};
        case 'x':
        case 'u':
        case 'U': {
            std::size_t digits = escape == 'x' ? 2 : escape == 'u' ? 4 : 8;
            if (text.size() < digits) return std::nullopt;
            char32_t value = 0;
            for (std::size_t i = 0; i < digits; ++i) {
                int d = DigitValue(text[i]);
                if (d > 15) return std::nullopt;
                // Eight digits of four bits fill 32 bits exactly, so the shift loses nothing even
                // for \U.
                value = (value << 4) | static_cast<char32_t>(d);
            }
            text.remove_prefix(digits);
            if (escape == 'x') return Unquoted{value, false};  // a single byte, possibly not UTF-8
            // Surrogate halves and numbers beyond the last code point are no characters; \x has
            // returned above, as it names a byte.
            if (value > kMaxRune || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
            return Unquoted{value, true};
        }
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7': {
            // The first of exactly three octal digits is already in escape. \101 goes 1, 8, 65,
            // which is 'A'; \400 makes 256 and is refused, being more than a byte.
            char32_t value = static_cast<char32_t>(escape - '0');
            if (text.size() < 2) return std::nullopt;
            for (std::size_t i = 0; i < 2; ++i) {
                if (text[i] < '0' || text[i] > '7') return std::nullopt;
                value = (value << 3) | static_cast<char32_t>(text[i] - '0');
            }
            text.remove_prefix(2);
            if (value > 255) return std::nullopt;
            return Unquoted{value, false};
        }
        default:
            return std::nullopt;
    }
}

// Underscores may only separate digits, or follow a base prefix.
bool UnderscoresOk(std::string_view s) {
    // What stood before the current character: '^' nothing, '0' a digit or the base prefix, '_' an
    // underscore, '!' anything else. An underscore needs '0' before it and a digit after it, so
    // 1_000 passes while _1, 1__0, 1_.5 and 1_ fail.
    char saw = '^';
    std::size_t i = 0;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    bool hex = false;
    if (s.size() >= 2 && s[0] == '0' && (Lower(s[1]) == 'b' || Lower(s[1]) == 'o' || Lower(s[1]) == 'x')) {
        i = 2;
        // The prefix counts as a digit, which lets 0x_1F through.
        saw = '0';
        hex = Lower(s[1]) == 'x';
    }
    for (; i < s.size(); ++i) {
        char c = s[i];
        // Letters are digits only after 0x. In 1_e3 the e is therefore no digit, and the
        // underscore before it is refused.
        if ((c >= '0' && c <= '9') || (hex && Lower(c) >= 'a' && Lower(c) <= 'f')) {
            saw = '0';
            continue;
        }
        if (c == '_') {
            if (saw != '0') return false;
            saw = '_';
            continue;
        }
        if (saw == '_') return false;
        saw = '!';
    }
    return saw != '_';
}

// value counts only when syntax_ok is set and overflow is not. Early returns leave syntax_ok
// false, so a bad digit means failure without further marking.
struct Magnitude {
    std::uint64_t value = 0;
    bool syntax_ok = false;
    bool overflow = false;
};

// An unsigned integer with an optional base prefix (0x, 0o, 0b, or a leading 0 for octal).
Magnitude ParseMagnitude(std::string_view s) {
    Magnitude m;
    if (s.empty()) return m;
    std::string_view whole = s;
    unsigned base = 10;
    if (s[0] == '0') {
        // A prefix needs something after it. A bare "0x" falls to the octal case below, where x is
        // no digit.
        if (s.size() >= 3 && Lower(s[1]) == 'b') {
            base = 2, s.remove_prefix(2);
        } else if (s.size() >= 3 && Lower(s[1]) == 'o') {
            base = 8, s.remove_prefix(2);
        } else if (s.size() >= 3 && Lower(s[1]) == 'x') {
            base = 16, s.remove_prefix(2);
        } else {
            // A lone "0" leaves nothing to read and gives 0; "017" gives 15.
            base = 8, s.remove_prefix(1);
        }
    }
    bool underscores = false;
    for (char c : s) {
        if (c == '_') {
            underscores = true;
            continue;
        }
        auto d = static_cast<unsigned>(DigitValue(c));
        if (d >= base) return m;
        // Asks before multiplying whether value * base + d still fits. With 1844674407370955161
        // read so far in base 10, a 5 just fits and a 6 does not. Reading goes on after an
        // overflow, so that a bad digit further on still counts as bad syntax.
        if (m.value > (UINT64_MAX - d) / base) m.overflow = true;
        m.value = m.value * base + d;
    }
    // Checked on the text with its prefix, because without it 0x_1F would seem to start with an
    // underscore.
    if (underscores && !UnderscoresOk(whole)) return m;
    m.syntax_ok = true;
    return m;
}

// A float in Go syntax (decimal, or hexadecimal with a 'p' exponent); nullopt when malformed or too large.
std::optional<double> ParseFloatText(std::string_view text) {
    // Placement must be checked while the underscores are still there; from_chars knows none, so
    // they are taken out next.
    if (!UnderscoresOk(text)) return std::nullopt;
    std::string s;
    for (char c : text) {
        if (c != '_') s += c;
    }
    bool negative = false;
    std::size_t start = 0;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        start = 1;
    }
    std::string_view body = std::string_view(s).substr(start);
    auto format = std::chars_format::general;
    if (body.size() >= 2 && body[0] == '0' && Lower(body[1]) == 'x') {
        // from_chars reads hexadecimal digits without the 0x. The exponent is required: 0x1p-2
        // gives 0.25, while 0x1.8 is refused.
        body.remove_prefix(2);
        if (body.find_first_of("pP") == std::string_view::npos) return std::nullopt;
        format = std::chars_format::hex;
    }
    // The one allowed sign is already gone. from_chars would accept a minus of its own and so let
    // "--1" pass.
    if (body.empty() || body[0] == '+' || body[0] == '-') return std::nullopt;
    double value = 0;
    auto result = std::from_chars(body.data(), body.data() + body.size(), value, format);
    if (result.ptr != body.data() + body.size()) return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        // Too small a number reads as zero; too large a one is refused.
        auto exponent = body.find_first_of(format == std::chars_format::hex ? "pP" : "eE");
        // A minus after the exponent letter marks the result as too small: 1e-999 reads as 0,
        // 1e999 is refused.
        if (exponent == std::string_view::npos || exponent + 1 >= body.size() || body[exponent + 1] != '-') {
            return std::nullopt;
        }
        value = 0;
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace

Result<std::string> UnquoteText(std::string_view quoted) {
    // The length is checked first because a single quote character would be its own front and
    // back.
    if (quoted.size() < 2 || quoted.front() != quoted.back())
        return fail(ErrorKind::InvalidInput, "{}", kInvalidSyntax);
    char quote = quoted.front();
    std::string_view body = quoted.substr(1, quoted.size() - 2);
    if (quote == '`') {
        if (body.find('`') != std::string_view::npos)
            return fail(ErrorKind::InvalidInput, "{}", kInvalidSyntax);
        std::string out;
        for (char c : body) {
            if (c != '\r') out += c;  // raw texts drop carriage returns, as Go source does
        }
        return out;
    }
    if (quote != '"') return fail(ErrorKind::InvalidInput, "{}", kInvalidSyntax);
    std::string out;
    out.reserve(body.size());
    while (!body.empty()) {
        // A line break must be written as \n. The test sees the body before escapes are resolved,
        // so that spelling passes.
        if (body[0] == '\n') return fail(ErrorKind::InvalidInput, "{}", kInvalidSyntax);
        auto c = UnquoteChar(body, quote);
        if (!c) return fail(ErrorKind::InvalidInput, "{}", kInvalidSyntax);
        if (c->value < 0x80 || !c->multibyte) {
            out += static_cast<char>(c->value);
        } else {
            AppendRune(out, c->value);
        }
    }
    return out;
}

Result<char32_t> UnquoteRune(std::string_view quoted) {
    if (quoted.size() < 2 || quoted.front() != '\'')
        return fail(ErrorKind::InvalidInput, "{}", kInvalidSyntax);
    std::string_view body = quoted.substr(1);
    auto c = UnquoteChar(body, '\'');
    if (!c) return fail(ErrorKind::InvalidInput, "{}", kInvalidSyntax);
    // Just the closing quote may remain after one character; 'ab' leaves b' and is refused.
    if (body != "'") return fail(ErrorKind::InvalidInput, "malformed character constant: {}", quoted);
    return c->value;
}

Result<NumberLiteral> ParseNumberLiteral(std::string_view text) {
    NumberLiteral n;
    if (!text.empty() && text.back() == 'i')
        return fail(ErrorKind::InvalidInput, "complex number {} is not supported", Quote(text));

    bool negative = !text.empty() && text[0] == '-';
    // ParseMagnitude knows no signs, so the sign is cut off for it. A signed literal gets no
    // unsigned reading from the integer path unless it is zero.
    bool has_sign = !text.empty() && (text[0] == '-' || text[0] == '+');
    Magnitude magnitude = ParseMagnitude(has_sign ? text.substr(1) : text);
    if (magnitude.syntax_ok && !magnitude.overflow) {
        std::uint64_t u = magnitude.value;
        if (!has_sign) {
            n.is_uint = true;
            n.uint_value = u;
        }
        if (!negative && u <= static_cast<std::uint64_t>(INT64_MAX)) {
            n.is_int = true;
            n.int_value = static_cast<std::int64_t>(u);
        } else if (negative && u <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
            n.is_int = true;
            // Negates in unsigned arithmetic, where it cannot overflow. For 9223372036854775808
            // the result is the smallest int64, whose positive counterpart would not fit in one.
            n.int_value = static_cast<std::int64_t>(~u + 1);
        }
        if (n.is_int && n.int_value == 0) {  // "-0" and "+0" read as unsigned zero too
            n.is_uint = true;
            n.uint_value = 0;
        }
    }
    if (n.is_int) {
        n.is_float = true;
        n.float_value = static_cast<double>(n.int_value);
    } else if (n.is_uint) {
        n.is_float = true;
        n.float_value = static_cast<double>(n.uint_value);
    } else if (auto f = ParseFloatText(text)) {
        // A float reading of what looks like an integer means an integer too large to hold.
        if (text.find_first_of(".eEpP") == std::string_view::npos)
            return fail(ErrorKind::InvalidInput, "integer overflow: {}", Quote(text));
        n.is_float = true;
        n.float_value = *f;
        // A float with a whole value gets the integer readings too: 1e3 is also 1000, 1.5 is a
        // float only. The range is tested before the cast, which is undefined outside it, and the
        // upper bound is exclusive because 2^63 is a double but no int64.
        if (*f >= -9223372036854775808.0 && *f < 9223372036854775808.0 &&
            static_cast<double>(static_cast<std::int64_t>(*f)) == *f) {
            n.is_int = true;
            n.int_value = static_cast<std::int64_t>(*f);
        }
        // 1e19 lies above the int64 range but below 2^64, so it gets the unsigned reading without
        // the signed one.
        if (*f >= 0 && *f < 18446744073709551616.0 &&
            static_cast<double>(static_cast<std::uint64_t>(*f)) == *f) {
            n.is_uint = true;
            n.uint_value = static_cast<std::uint64_t>(*f);
        }
    }
    if (!n.is_int && !n.is_uint && !n.is_float)
        return fail(ErrorKind::InvalidInput, "illegal number syntax: {}", Quote(text));
    return n;
}

}  // namespace kodrun::templating

/*
 * Builds quoted literals by decoding text one character at a time and escaping what cannot stand
 * as it is. Quote and QuoteRune share AppendEscapedRune and differ in the enclosing quote, while
 * CanBackquote tells a caller whether the raw form is possible instead.
 */
#include "templating/quote.hpp"

#include "templating/utf8.hpp"

namespace kodrun::templating {
namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

// Writes exactly the given number of digits, highest first, with leading zeros: 0xE9 in four
// digits is 00e9.
void AppendHex(std::string& out, std::uint32_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kLowerHex[(value >> shift) & 0xF];
}

void AppendEscapedRune(std::string& out, char32_t r, char quote, bool ascii_only) {
    // Only the enclosing quote is escaped, so a double quote stays bare inside a rune literal.
    // This must come before the printable test, which would let quote and backslash through.
    if (r == static_cast<char32_t>(quote) || r == '\\') {
        out += '\\';
        AppendRune(out, r);
        return;
    }
    if (ascii_only ? (r < 0x80 && IsPrintRune(r)) : IsPrintRune(r)) {
        AppendRune(out, r);
        return;
    }
    switch (r) {
        case '\a':
            out += "\\a";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\v':
            out += "\\v";
            return;
        default:
            break;
    }
    if (r < ' ' || r == 0x7F) {
        out += "\\x";
        AppendHex(out, r, 2);
    } else if (r > kMaxRune || (r >= 0xD800 && r <= 0xDFFF) || r < 0x10000) {
        // Surrogates and values past the last code point have no valid encoding, so the
        // replacement is written instead.
        if (r > kMaxRune || (r >= 0xD800 && r <= 0xDFFF)) r = kRuneError;
        out += "\\u";
        AppendHex(out, r, 4);
    } else {
        out += "\\U";
        AppendHex(out, r, 8);
    }
}

}  // namespace

std::string Quote(std::string_view text, bool ascii_only) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        std::size_t width = 1;
        char32_t r = DecodeRune(text.substr(i), width);
        // Width 1 together with kRuneError marks a byte that is not valid UTF-8; a properly
        // encoded U+FFFD takes three bytes. The byte itself is kept, 0xFF as \xff.
        if (width == 1 && r == kRuneError) {
            out += "\\x";
            AppendHex(out, static_cast<unsigned char>(text[i]), 2);
        } else {
            AppendEscapedRune(out, r, '"', ascii_only);
        }
        i += width;
    }
    out += '"';
    return out;
}

std::string QuoteRune(char32_t r, bool ascii_only) {
    if (r > kMaxRune || (r >= 0xD800 && r <= 0xDFFF)) r = kRuneError;
    std::string out = "'";
    AppendEscapedRune(out, r, '\'', ascii_only);
    out += '\'';
    return out;
}

bool CanBackquote(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t width = 1;
        char32_t r = DecodeRune(text.substr(i), width);
        i += width;
        if (width > 1) {
            // The byte order mark is refused although it is valid UTF-8, because it would be
            // invisible in the output.
            if (r == 0xFEFF) return false;
            continue;
        }
        if (r == kRuneError) return false;
        if ((r < ' ' && r != '\t') || r == '`' || r == 0x7F) return false;
    }
    return true;
}

}  // namespace kodrun::templating

/*
 * Decodes, encodes, counts and classifies UTF-8 characters. DecodeRune is the strict reader that
 * RuneCount steps through a text with, and AppendRune is the writer that DescribeRune uses for
 * characters IsPrintRune accepts. Bad input ends in kRuneError on both the reading and the writing
 * side, so no function here reports failure.
 */
#include "templating/utf8.hpp"

#include <fmt/format.h>

namespace kodrun::templating {

char32_t DecodeRune(std::string_view text, std::size_t& width) {
    // Width stays 1 on every failing path, so a caller skips one bad byte and tries again at the
    // next. Empty input gives 1 as well, so callers check for the end themselves.
    width = 1;
    if (text.empty()) return kRuneError;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char first = byte(0);
    if (first < 0x80) return first;
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((first & 0xE0) == 0xC0) {
        length = 2, value = first & 0x1F, minimum = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, value = first & 0x0F, minimum = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, value = first & 0x07, minimum = 0x10000;
    } else {
        // A stray continuation byte (0x80 to 0xBF) or a lead of 0xF8 and above.
        return kRuneError;
    }
    if (text.size() < length) return kRuneError;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return kRuneError;
        // For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 would decode to 0, below 0x80.
    if (value < minimum || value > kMaxRune || (value >= 0xD800 && value <= 0xDFFF)) return kRuneError;
    width = length;
    return value;
}

void AppendRune(std::string& out, char32_t r) {
    if (r > kMaxRune || (r >= 0xD800 && r <= 0xDFFF)) r = kRuneError;
    if (r < 0x80) {
        out += static_cast<char>(r);
    } else if (r < 0x800) {
        // 0xE9 becomes C3 A9: the top bits 3 go into the lead byte, the low six bits 0x29 into the
        // next.
        out += static_cast<char>(0xC0 | (r >> 6));
        out += static_cast<char>(0x80 | (r & 0x3F));
    } else if (r < 0x10000) {
        out += static_cast<char>(0xE0 | (r >> 12));
        out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (r & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (r >> 18));
        out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (r & 0x3F));
    }
}

std::size_t RuneCount(std::string_view text) {
    std::size_t count = 0;
    // The count grows in the loop header, so the ASCII shortcut's continue is counted too. Each
    // invalid byte counts as one: a cut E2 82 gives 2.
    for (std::size_t i = 0; i < text.size(); ++count) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t width = 1;
        DecodeRune(text.substr(i), width);
        i += width;
    }
    return count;
}

bool IsPrintRune(char32_t r) {
    if (r < 0x80) return r >= 0x20 && r < 0x7F;
    if (r > kMaxRune || (r >= 0xD800 && r <= 0xDFFF)) return false;
    // ASCII has returned already, so this covers 0x80 to 0xA0.
    if (r <= 0xA0 || r == 0xAD) return false;                     // C1 controls, no-break space, soft hyphen
    if (r == 0x061C || r == 0x180E || r == 0x1680) return false;  // format marks and the ogham blank
    if (r >= 0x2000 && r <= 0x200F) return false;                 // typographic blanks and zero-width marks
    if (r >= 0x2028 && r <= 0x202F) return false;                 // line and paragraph separators, bidi marks
    if (r >= 0x205F && r <= 0x206F) return false;
    if (r == 0x3000 || r == 0xFEFF) return false;
    if (r >= 0xFFF9 && r <= 0xFFFB) return false;
    if (r == 0xFFFE || r == 0xFFFF) return false;
    if (r >= 0xE000 && r <= 0xF8FF) return false;    // private use
    if (r >= 0xF0000) return false;                  // supplementary private use
    if (r >= 0xE0000 && r <= 0xE007F) return false;  // tag characters
    return true;
}

std::string DescribeRune(char32_t r) {
    // Pads to at least four digits: U+0009, but U+1F600. A character that is not printable is
    // named by number alone, which keeps control characters out of messages.
    std::string text = fmt::format("U+{:04X}", static_cast<std::uint32_t>(r));
    if (IsPrintRune(r)) {
        text += " '";
        AppendRune(text, r);
        text += '\'';
    }
    return text;
}

}  // namespace kodrun::templating

/*
 * Turns text into forms that can stand in HTML, in a JavaScript string or in a URL query. Each
 * escaper makes one pass and copies what needs no escape. The HTML and URL escapers work byte by
 * byte, while JsEscape decodes what lies above ASCII, since there it must judge whole characters.
 * AppendHtmlEscaped adds to the caller's string; the other two return a new one.
 */
#include "templating/escape.hpp"

#include <cstdio>

#include "templating/utf8.hpp"

namespace kodrun::templating {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

// An empty view means that c stays as it is.
std::string_view HtmlReplacement(char c, bool escape_plus) {
    switch (c) {
        case '"':
            return "&#34;";
        case '\'':
            return "&#39;";
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '\0':
            return "\uFFFD";
        case '+':
            return escape_plus ? "&#43;" : std::string_view();
        default:
            return {};
    }
}

}  // namespace

void AppendHtmlEscaped(std::string& out, std::string_view text, bool escape_plus) {
    // Everything before written is already in out, so unchanged runs are copied in one piece. For
    // "a<b" the loop meets '<' at i = 1, appends "a" and the entity and sets written to 2; the
    // tail then adds "b". text must not view out itself, as an append may move its buffer.
    std::size_t written = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view replacement = HtmlReplacement(text[i], escape_plus);
        if (replacement.empty()) continue;
        out.append(text.substr(written, i - written));
        out.append(replacement);
        written = i + 1;
    }
    out.append(text.substr(written));
}

std::string JsEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '\\':
                    out += "\\\\";
                    break;
                case '\'':
                    out += "\\'";
                    break;
                case '"':
                    out += "\\\"";
                    break;
                case '<':
                    out += "\\u003C";
                    break;
                case '>':
                    out += "\\u003E";
                    break;
                case '&':
                    out += "\\u0026";
                    break;
                case '=':
                    out += "\\u003D";
                    break;
                default:
                    if (c < ' ') {
                        out += "\\u00";
                        out += kUpperHex[c >> 4];
                        out += kUpperHex[c & 0xF];
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        std::size_t width = 1;
        char32_t r = DecodeRune(text.substr(i), width);
        // An invalid byte decodes as U+FFFD, which is printable: it is copied as it stands.
        if (r == kRuneError || IsPrintRune(r)) {
            out.append(text.substr(i, width));
        } else {
            char buffer[16];
            int n = std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(r));
            out.append(buffer, static_cast<std::size_t>(n));
        }
        i += width;
    }
    return out;
}

std::string UrlQueryEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, because a negative char would give a negative index into kUpperHex after the
        // shift. The bytes C3 A9 become %C3%A9, and a literal '+' becomes %2B, distinct from a
        // blank.
        auto c = static_cast<unsigned char>(ch);
        bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kUpperHex[c >> 4];
            out += kUpperHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace kodrun::templating

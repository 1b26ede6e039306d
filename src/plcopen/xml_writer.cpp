/*
 * Builds XML in one string and escapes values on the way in. StartElement leaves its tag open so
 * that Attribute can append to it; the next text, child or end of the element closes it. The stack
 * of open elements supplies the indentation depth and the names of the end tags, so each
 * StartElement needs its EndElement, and attributes must come before any content.
 */
#include "plcopen/xml_writer.hpp"

#include <cstdint>

namespace kodrun::plcopen {
namespace {

// U+FFFD, the Unicode replacement character, as UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// One UTF-8 sequence at the start of `text`: its code point and length, or length 0 when the bytes
// are not well-formed (overlong forms and surrogates included).
struct Decoded {
    uint32_t code_point = 0;
    size_t length = 0;
};

// Needs at least one byte. E2 82 AC starts with the low bits 2 of the lead; the next bytes make it
// 0x82 and then 0x20AC, which is above the minimum 0x800, so the result is that code point with
// length 3.
Decoded DecodeUtf8(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    size_t length = 0;
    uint32_t code_point = 0;
    uint32_t minimum = 0;
    // C0 and C1 are left out because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code_point = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code_point = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code_point = lead & 0x07, minimum = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length) return {};
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {};
        code_point = (code_point << 6) | (byte(i) & 0x3F);
    }
    // The minimum catches the longer overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return {};
    }
    return {code_point, length};
}

bool IsXmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Printable ASCII other than the characters written as references: copied in runs.
constexpr bool IsPlain(char c) {
    // Bytes of multi-byte sequences fail here whether char is signed or not: they are either
    // negative or above 0x7E.
    return c >= 0x20 && c <= 0x7E && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view text, bool apostrophe_references) {
    size_t i = 0;
    while (i < text.size()) {
        size_t plain = i;
        while (plain < text.size() && IsPlain(text[plain])) ++plain;
        if (plain > i) {
            out.append(text.substr(i, plain - i));
            i = plain;
            if (i == text.size()) break;
        }
        const char c = text[i];
        std::string_view reference;
        switch (c) {
            case '&':
                // The text "&#39;" becomes "&apos;" as a whole, hence the step of five characters;
                // without the flag only its ampersand is escaped, giving "&amp;#39;".
                if (apostrophe_references && text.substr(i + 1, 4) == "#39;") {
                    out += "&apos;";
                    i += 5;
                    continue;
                }
                reference = "&amp;";
                break;
            case '<':
                reference = "&lt;";
                break;
            case '>':
                reference = "&gt;";
                break;
            case '"':
                reference = "&#34;";
                break;
            case '\'':
                reference = "&#39;";
                break;
            // Written as references because a parser turns a literal tab or line break in an
            // attribute into a space, and a carriage return into a line feed.
            case '\t':
                reference = "&#x9;";
                break;
            case '\n':
                reference = "&#xA;";
                break;
            case '\r':
                reference = "&#xD;";
                break;
            default:
                break;
        }
        if (!reference.empty()) {
            out += reference;
            ++i;
            continue;
        }
        const Decoded decoded = DecodeUtf8(text.substr(i));
        if (decoded.length == 0) {
            // Each byte of a malformed sequence stands for one replacement character.
            out += kReplacement;
            ++i;
        } else if (!IsXmlChar(decoded.code_point)) {
            // Well-formed but not allowed in XML, such as 0x01: the whole sequence gives one
            // replacement character.
            out += kReplacement;
            i += decoded.length;
        } else {
            out.append(text.substr(i, decoded.length));
            i += decoded.length;
        }
    }
}

void XmlWriter::NewLine(size_t depth) {
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

void XmlWriter::CloseStartTag() {
    if (start_tag_open_) {
        out_ += '>';
        start_tag_open_ = false;
    }
}

void XmlWriter::StartElement(std::string_view name) {
    CloseStartTag();
    // Set by child elements only, not by text, so an element with just text keeps its end tag on
    // the same line and indenting adds no spaces to the text.
    if (!open_.empty()) open_.back().has_children = true;
    // The very first element gets no line break unless the output already holds something, such as
    // a declaration.
    if (layout_ == Layout::kIndented && !(open_.empty() && out_.empty())) NewLine(open_.size());
    out_ += '<';
    out_ += name;
    open_.push_back({name, false});
    start_tag_open_ = true;
}

void XmlWriter::Attribute(std::string_view name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    AppendEscaped(out_, value, apostrophe_references_);
    out_ += '"';
}

void XmlWriter::Text(std::string_view text) {
    CloseStartTag();
    AppendEscaped(out_, text, apostrophe_references_);
}

void XmlWriter::EndElement() {
    CloseStartTag();
    // Copied because pop_back destroys the entry; after the pop the stack size is again the depth
    // at which the start tag was written.
    const Open element = open_.back();
    open_.pop_back();
    if (layout_ == Layout::kIndented && element.has_children) NewLine(open_.size());
    out_ += "</";
    out_ += element.name;
    out_ += '>';
}

}  // namespace kodrun::plcopen

/*
 * Works byte by byte, so max_length counts input bytes and the escapes can make the result longer
 * than that.
 */
#include "common/printable_text.hpp"

#include <fmt/format.h>

namespace kodrun {

std::string PrintableText(std::string_view text, size_t max_length) {
    const bool cut = text.size() > max_length;
    if (cut) text = text.substr(0, max_length);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up stay as they are; a newline becomes "\x0a".
        if (byte < 0x20 || byte == 0x7f) {
            out += fmt::format("\\x{:02x}", byte);
        } else {
            out += c;
        }
    }
    if (cut) out += "...";
    return out;
}

}  // namespace kodrun

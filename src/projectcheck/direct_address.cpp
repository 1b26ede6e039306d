/*
 * Turns the text of a direct address into an area, a half-open bit range and one canonical
 * spelling. ParseDirectAddress reads area and size letter, leaves the digits to Numbers and places
 * the result in bits. Overlap then compares two parsed addresses by those ranges alone, so a word
 * and a bit inside it meet on the same scale.
 */
#include "projectcheck/direct_address.hpp"

#include <cctype>
#include <charconv>
#include <vector>

namespace kodrun::projectcheck {
namespace {

// Reads numbers joined by single dots and must use up the whole text. An empty text, a trailing
// dot, a sign or a number too big for 64 bits makes from_chars fail and gives none.
std::optional<std::vector<uint64_t>> Numbers(std::string_view text) {
    std::vector<uint64_t> numbers;
    while (true) {
        uint64_t number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end == text.data()) return std::nullopt;
        numbers.push_back(number);
        text.remove_prefix(static_cast<size_t>(end - text.data()));
        if (text.empty()) return numbers;
        if (text.front() != '.') return std::nullopt;
        text.remove_prefix(1);
    }
}

uint64_t SizeInBits(char size) {
    switch (size) {
        case 'B':
            return 8;
        case 'W':
            return 16;
        case 'D':
            return 32;
        case 'L':
            return 64;
        default:
            return 1;
    }
}

}  // namespace

std::optional<DirectAddress> ParseDirectAddress(std::string_view text) {
    if (text.size() < 3 || text[0] != '%') return std::nullopt;
    DirectAddress address;
    address.area = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
    if (address.area != 'I' && address.area != 'Q' && address.area != 'M') return std::nullopt;
    // The length test above leaves at least one character here, so front() has something to read.
    text.remove_prefix(2);
    char size = 'X';
    if (std::isalpha(static_cast<unsigned char>(text.front()))) {
        size = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
        if (size != 'X' && size != 'B' && size != 'W' && size != 'D' && size != 'L') return std::nullopt;
        text.remove_prefix(1);
    }
    const auto numbers = Numbers(text);
    if (!numbers) return std::nullopt;
    const std::string area(1, address.area);
    if (size == 'X') {
        // A bit is byte.bit; a bare number is a bit counted from the start of the area.
        if (numbers->size() > 2) return std::nullopt;
        // "%IX10" becomes byte 1, bit 2, the same canonical "%IX1.2" as the dotted form.
        const uint64_t byte = numbers->size() == 2 ? (*numbers)[0] : (*numbers)[0] / 8;
        const uint64_t bit = numbers->size() == 2 ? (*numbers)[1] : (*numbers)[0] % 8;
        if (bit > 7) return std::nullopt;
        address.first_bit = byte * 8 + bit;
        address.canonical = "%" + area + "X" + std::to_string(byte) + "." + std::to_string(bit);
        return address;
    }
    if (numbers->size() != 1) return std::nullopt;
    address.bits = SizeInBits(size);
    // "%MD2" starts at 2 * 4 * 8 = bit 64, "%QD2" at 2 * 1 * 8 = bit 16.
    const uint64_t unit = address.area == 'M' ? address.bits / 8 : 1;
    address.first_bit = (*numbers)[0] * unit * 8;
    address.canonical = "%" + area + std::string(1, size) + std::to_string((*numbers)[0]);
    return address;
}

bool Overlap(const DirectAddress& a, const DirectAddress& b) {
    // The end bit is exclusive: "%QB0" ends at 8, where "%QX1.0" starts, so they do not overlap.
    return a.area == b.area && a.first_bit < b.end_bit() && b.first_bit < a.end_bit();
}

}  // namespace kodrun::projectcheck

/*
 * Makes 16-byte UUIDs from a SHA-1 digest or a per-thread random engine, and converts between the
 * bytes and their 36-character text. Both makers fill all the bytes first and then overwrite the
 * version and variant bits in bytes 6 and 8. FormatUUID and ParseUUID take the bytes in the same
 * order, so parsing formatted text gives back the same id.
 */
#include "common/name_uuid.hpp"

#include <exception>
#include <random>

#include "common/sha1.hpp"

namespace kodrun {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsDashAt(size_t at) {
    return at == 8 || at == 13 || at == 18 || at == 23;
}

}  // namespace

UUIDBytes NameBasedUUID(const UUIDBytes& name_space, std::string_view name) {
    std::string input(name_space.begin(), name_space.end());
    input.append(name);
    const Sha1Digest digest = Sha1(input);
    UUIDBytes id{};
    for (size_t i = 0; i < id.size(); ++i) id[i] = digest[i];
    // The bits are set after the copy, which would overwrite them: a byte 6 of 0xA7 becomes 0x57,
    // a byte 8 of 0xFF becomes 0xBF.
    id[6] = static_cast<uint8_t>((id[6] & 0x0F) | 0x50);
    id[8] = static_cast<uint8_t>((id[8] & 0x3F) | 0x80);
    return id;
}

std::optional<UUIDBytes> RandomUUID() {
    thread_local std::optional<std::mt19937_64> engine;
    // A failed seeding leaves the engine empty, so the next call on this thread tries again.
    if (!engine) {
        try {
            std::random_device source;
            std::seed_seq seed{source(), source(), source(), source(),
                               source(), source(), source(), source()};
            engine.emplace(seed);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    UUIDBytes id{};
    for (size_t i = 0; i < id.size(); i += 8) {
        const uint64_t bits = (*engine)();
        for (size_t b = 0; b < 8; ++b) id[i + b] = static_cast<uint8_t>(bits >> (8 * b));
    }
    id[6] = static_cast<uint8_t>((id[6] & 0x0F) | 0x40);
    id[8] = static_cast<uint8_t>((id[8] & 0x3F) | 0x80);
    return id;
}

std::string FormatUUID(const UUIDBytes& id) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < id.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kDigits[id[i] >> 4];
        text += kDigits[id[i] & 0x0F];
    }
    return text;
}

std::optional<UUIDBytes> ParseUUID(std::string_view text) {
    // The fixed length also keeps text[at + 1] in range: all groups have an even number of digits,
    // so the last pair starts at 34.
    if (text.size() != 36) return std::nullopt;
    UUIDBytes id{};
    size_t byte = 0;
    for (size_t at = 0; at < text.size();) {
        if (IsDashAt(at)) {
            if (text[at] != '-') return std::nullopt;
            ++at;
            continue;
        }
        const int high = HexDigit(text[at]);
        const int low = HexDigit(text[at + 1]);
        if (high < 0 || low < 0 || IsDashAt(at + 1)) return std::nullopt;
        id[byte++] = static_cast<uint8_t>(high << 4 | low);
        at += 2;
    }
    return id;
}

}  // namespace kodrun

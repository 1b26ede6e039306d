/*
 * Computes SHA-1 by passing 64-byte blocks, in order, through one state of five words. Whole
 * blocks are read straight from the input, while the remainder is copied and padded before it
 * takes the same path. The final state becomes the digest, high byte first.
 */
#include "common/sha1.hpp"

#include <string>

namespace kodrun {
namespace {

uint32_t RotateLeft(uint32_t value, int bits) {
    // bits must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined; the calls
    // here pass 1, 5 and 30.
    return (value << bits) | (value >> (32 - bits));
}

void ProcessBlock(const uint8_t* block, std::array<uint32_t, 5>& state) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        // Joined high byte first whatever the machine's own order: 61 62 63 80 becomes 0x61626380.
        w[i] = (uint32_t{block[4 * i]} << 24) | (uint32_t{block[4 * i + 1]} << 16) |
               (uint32_t{block[4 * i + 2]} << 8) | uint32_t{block[4 * i + 3]};
    }
    for (int i = 16; i < 80; ++i) w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f = 0;
        uint32_t k = 0;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        // Computed before the shifts below overwrite its inputs; the unsigned sum wraps at 32
        // bits, as SHA-1 requires.
        const uint32_t next = RotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = next;
    }
    // Added to the old state, not assigned, so each block's result depends on the blocks before
    // it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

}  // namespace

Sha1Digest Sha1(std::string_view bytes) {
    std::array<uint32_t, 5> state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    // Rounds down to full blocks: 130 bytes give 128 and leave 2 for the tail.
    const size_t whole = bytes.size() / 64 * 64;
    for (size_t at = 0; at < whole; at += 64)
        ProcessBlock(reinterpret_cast<const uint8_t*>(bytes.data() + at), state);

    // The rest, the 0x80 marker, zeros up to 56 bytes of the last block, and the length in bits.
    std::string tail(bytes.substr(whole));
    // Added even when nothing is left over. A remainder of 60 bytes grows to 61, is filled to 120
    // and ends at 128, two blocks.
    tail += static_cast<char>(0x80);
    while (tail.size() % 64 != 56) tail += '\0';
    const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
    for (int shift = 56; shift >= 0; shift -= 8) tail += static_cast<char>((bits >> shift) & 0xFF);
    for (size_t at = 0; at < tail.size(); at += 64)
        ProcessBlock(reinterpret_cast<const uint8_t*>(tail.data() + at), state);

    Sha1Digest digest{};
    for (size_t i = 0; i < 5; ++i) {
        for (size_t j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(state[i] >> (24 - 8 * j));
    }
    return digest;
}

}  // namespace kodrun

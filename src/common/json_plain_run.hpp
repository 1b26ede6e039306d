#pragma once
// The leading run of bytes a JSON string carries as they are, found sixteen (or eight) bytes at a time:
// the large DMS bodies are almost all such text (paths, names, types).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace kodrun::json_fields {

// The bytes of the eight (in memory order, lowest first) that are a quote, a backslash, a control
// character or not ASCII, each marked by its top bit. Exact up to the first marked byte, which is all
// that is read of it.
inline uint64_t NonPlainBytes(uint64_t bytes) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    const auto has_zero = [](uint64_t x) { return (x - kOnes) & ~x & kHigh; };
    const uint64_t below_space = (bytes - kOnes * 0x20) & ~bytes & kHigh;
    return (bytes & kHigh) | below_space | has_zero(bytes ^ (kOnes * '"')) | has_zero(bytes ^ (kOnes * '\\'));
}

// The length of the prefix of plain printable ASCII without quote or backslash, exact but for the last
// seven bytes of the range, which the caller reads one by one.
inline size_t PlainAsciiRun(const char* data, size_t size) {
    size_t at = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (size - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        // Signed: bytes from 0x80 up count as below the space, as control characters do.
        const __m128i other =
            _mm_or_si128(_mm_cmplt_epi8(bytes, space),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
        const auto marked = static_cast<unsigned>(_mm_movemask_epi8(other));
        if (marked != 0) return at + static_cast<size_t>(std::countr_zero(marked));
        at += 16;
    }
#endif
    while (size - at >= 8) {
        uint64_t bytes;
        std::memcpy(&bytes, data + at, 8);
        // Little-endian loads put the first byte lowest; elsewhere the run simply stops here.
        const uint64_t marked = NonPlainBytes(bytes);
        if (marked != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return at + static_cast<size_t>(std::countr_zero(marked)) / 8;
            return at;
        }
        at += 8;
    }
    return at;
}

}  // namespace kodrun::json_fields

#pragma once
// UTF-8 helpers for the places where templates count or classify characters rather than bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace kodrun::templating {

inline constexpr char32_t kRuneError = 0xFFFD;
inline constexpr char32_t kMaxRune = 0x10FFFF;

// The rune starting at text[0] and its length in bytes; an invalid or cut sequence is kRuneError of length 1.
char32_t DecodeRune(std::string_view text, std::size_t& width);

// Appends r encoded as UTF-8; surrogates and values beyond kMaxRune become kRuneError.
void AppendRune(std::string& out, char32_t r);

std::size_t RuneCount(std::string_view text);

// Whether r is a printable character (letters, marks, numbers, punctuation, symbols and the ASCII blank).
// Outside ASCII this is an approximation that knows the control, format, separator and private-use ranges.
bool IsPrintRune(char32_t r);

// "U+0041 'A'": how the lexer names a character it rejects.
std::string DescribeRune(char32_t r);

}  // namespace kodrun::templating

/*
 * Folds only the letters A to Z and a to z, whatever the locale; other bytes, such as those of
 * UTF-8 sequences, pass unchanged.
 */
#include "common/text_case.hpp"

#include <algorithm>

namespace kodrun {
namespace {
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace

std::string AsciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), Lower);
    return text;
}

std::string AsciiUpper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), Upper);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // Passing both ends makes texts of different length unequal instead of reading past the
    // shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace kodrun

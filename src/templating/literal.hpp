#pragma once
// The literals of actions, in Go syntax: quoted texts ("..." and `...`), rune constants ('a') and
// numbers (1_000, 0x1F, 0o17, 0b101, .5, 1e-3, 0x1p-2).
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace kodrun::templating {

// The readings a number literal allows, as the parser records them.
struct NumberLiteral {
    bool is_int = false;
    bool is_uint = false;
    bool is_float = false;
    std::int64_t int_value = 0;
    std::uint64_t uint_value = 0;
    double float_value = 0;
};

Result<std::string> UnquoteText(std::string_view quoted);
Result<char32_t> UnquoteRune(std::string_view quoted);
Result<NumberLiteral> ParseNumberLiteral(std::string_view text);

}  // namespace kodrun::templating

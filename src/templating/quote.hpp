#pragma once
// Go-syntax quoting of texts and characters, as %q and the engine's messages write them.
#include <string>
#include <string_view>

namespace kodrun::templating {

// "a\tb" with the escapes a Go string literal uses; ascii_only escapes every non-ASCII character too.
std::string Quote(std::string_view text, bool ascii_only = false);

// 'x' with the escapes of a Go rune literal.
std::string QuoteRune(char32_t r, bool ascii_only = false);

// Whether text can stand unchanged between back quotes.
bool CanBackquote(std::string_view text);

}  // namespace kodrun::templating

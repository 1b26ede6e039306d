#pragma once
// Outside text as an error or a warning may quote it: control characters would break the log line or
// the status row they end up in, and a name of thousands of characters would bury the message.
#include <cstddef>
#include <string>
#include <string_view>

namespace kodrun {

// Enough of a path or a value from outside to find it by.
inline constexpr size_t kQuotedTextLength = 200;

// Control characters as "\xNN"; beyond max_length bytes the text is cut and ends in "...".
std::string PrintableText(std::string_view text, size_t max_length = std::string_view::npos);

}  // namespace kodrun

#pragma once
// ASCII letter case: keys, units and platform names are compared and folded byte by byte.
#include <string>
#include <string_view>

namespace kodrun {

std::string AsciiLower(std::string text);
std::string AsciiUpper(std::string text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kodrun

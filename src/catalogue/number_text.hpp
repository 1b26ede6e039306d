#pragma once
// Numbers inside configuration texts, such as the cycle time "10ms" or the bounds of "ARRAY[0..9] OF INT".
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace kodrun::catalogue {

// Every part that looks like a number (an optional "-", a digit, then digits or commas, an optional "."
// and digits), parsed as a decimal number and truncated to an integer. No part gives "no numbers found";
// a part that does not parse (one holding a comma) gives the parse error.
Result<std::vector<int64_t>> ExtractNumbers(std::string_view text);

}  // namespace kodrun::catalogue

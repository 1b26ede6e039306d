#pragma once
#include <string>

namespace kodrun::templating {

// value in one of printf's float forms: 'e', 'E', 'f', 'g', 'G', 'x', 'X' or 'b'. precision -1 asks for
// the fewest digits that read back to the same number ('g' then switches to the exponent form from
// exponent 6 up and below -4). Infinities are "+Inf" and "-Inf", not-a-number "NaN".
std::string FormatFloatVerb(double value, char format, int precision);

}  // namespace kodrun::templating

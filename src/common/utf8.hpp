#pragma once
// Whether bytes from outside are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF), for the places that must refuse anything else.
#include <string_view>

namespace kodrun {

bool IsValidUtf8(std::string_view text);

}  // namespace kodrun

#pragma once
// Direct addresses of the IEC standard as parameter values: the whole value is one address or it is
// none, so that text around an address can never reach the program.
#include <string>
#include <string_view>

namespace kodrun::dms {

// The value type of a direct address: "%" and I, Q or M, an optional size letter (X, B, W, D, L; none
// is a bit), then numbers separated by dots and nothing else ("%IX0.1" is "bool", "%QW4" is "word").
// Empty for anything else.
std::string DirectAddressType(std::string_view value);

}  // namespace kodrun::dms

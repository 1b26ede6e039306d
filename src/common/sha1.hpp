#pragma once
// SHA-1 of a byte string: what name-based UUIDs are made from. Not for anything that needs a secure hash.
#include <array>
#include <cstdint>
#include <string_view>

namespace kodrun {

using Sha1Digest = std::array<uint8_t, 20>;

Sha1Digest Sha1(std::string_view bytes);

}  // namespace kodrun

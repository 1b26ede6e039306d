#pragma once
// Name-based UUIDs (version 5): the same namespace and name always give the same id; random ones.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kodrun {

using UUIDBytes = std::array<uint8_t, 16>;

// SHA-1 of the namespace's 16 bytes followed by the name, cut to 16 bytes, with the version 5 and the
// variant bits set.
UUIDBytes NameBasedUUID(const UUIDBytes& name_space, std::string_view name);

// A random UUID (version 4) from a generator seeded once per thread by the system's random source;
// nothing when that source is unavailable.
std::optional<UUIDBytes> RandomUUID();

// 32 lowercase hexadecimal digits in groups of 8-4-4-4-12.
std::string FormatUUID(const UUIDBytes& id);

// The bytes of a UUID in that form (either case); nothing for any other text.
std::optional<UUIDBytes> ParseUUID(std::string_view text);

}  // namespace kodrun

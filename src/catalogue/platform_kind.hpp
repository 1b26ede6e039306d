#pragma once
// The target platforms the stages know, read once from the request's text. Every stage that acts by
// platform switches over all of them without a default, so the compiler names each place a new one needs.
#include <optional>
#include <string_view>

namespace kodrun::catalogue {

enum class PlatformKind { Codesys, Twincat, Logicals, Orvel };

// The platform of that name in any case ("BECKHOFF" is the TWINCAT target); nothing for another name.
std::optional<PlatformKind> ParsePlatformKind(std::string_view name);

}  // namespace kodrun::catalogue

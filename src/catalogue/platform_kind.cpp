/*
 * Compares an upper-cased copy of the name with fixed spellings, so "Beckhoff" and "twincat" both
 * give Twincat, while an empty or padded name gives nullopt.
 */
#include "catalogue/platform_kind.hpp"

#include <string>

#include "common/text_case.hpp"

namespace kodrun::catalogue {

std::optional<PlatformKind> ParsePlatformKind(std::string_view name) {
    const std::string upper = AsciiUpper(std::string(name));
    if (upper == "CODESYS") return PlatformKind::Codesys;
    if (upper == "TWINCAT" || upper == "BECKHOFF") return PlatformKind::Twincat;
    if (upper == "LOGICALS") return PlatformKind::Logicals;
    if (upper == "ORVEL") return PlatformKind::Orvel;
    return std::nullopt;
}

}  // namespace kodrun::catalogue

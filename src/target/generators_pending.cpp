/*
 * Answers a request for a platform that has no generator with the summary text and an InvalidInput
 * error naming the platform, writing nothing.
 */
#include "target/generators_pending.hpp"

#include <fmt/format.h>

namespace kodrun::target {

GenerateResult PendingGenerator::Generate(const catalogue::PLCDefinition& definition, const catalogue::PLC&) {
    return {fmt::format("Generate type: '{}' on platform: '{}'", definition.General.PLCType,
                        definition.General.Platform),
            Error::Of(ErrorKind::InvalidInput, fmt::format("Generate {} not implemented", platform_word_))};
}

}  // namespace kodrun::target

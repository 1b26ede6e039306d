/*
 * Maps setting texts to spdlog levels, and those levels to the words in log lines. The two are not
 * inverse: "warning" selects warn, which is written "warn".
 */
#include "framework/logger_level.hpp"

namespace kodrun::framework {

spdlog::level::level_enum LevelFromText(std::string_view text) {
    if (text == "info") return spdlog::level::info;
    if (text == "warning") return spdlog::level::warn;
    if (text == "error") return spdlog::level::err;
    // Matching is exact, so "INFO" also ends here.
    return spdlog::level::debug;
}

std::string_view LevelName(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace:
        case spdlog::level::debug:
            return "debug";
        case spdlog::level::info:
            return "info";
        case spdlog::level::warn:
            return "warn";
        // Takes err, critical and off.
        default:
            return "error";
    }
}

}  // namespace kodrun::framework

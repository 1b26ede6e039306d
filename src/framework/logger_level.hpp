#pragma once
// The logger's level texts and the names its lines carry.
#include <string_view>

#include <spdlog/common.h>

namespace kodrun::framework {

// "info", "warning" and "error" select their level; every other text ("warn" and "" included) selects debug.
spdlog::level::level_enum LevelFromText(std::string_view text);

// The name written into a line: "debug", "info", "warn" or "error" (the rarer levels fold into the
// nearest of these).
std::string_view LevelName(spdlog::level::level_enum level);

}  // namespace kodrun::framework

#pragma once
// A path with every link and junction it passes resolved, made absolute; the part below the deepest
// existing folder is appended as it stands. One implementation file per platform: the standard library
// sees no links on Windows, so a junction inside a project folder would pass unresolved there.
#include <filesystem>

#include "common/result.hpp"

namespace kodrun {

Result<std::filesystem::path> ResolvedPath(const std::filesystem::path& path);

}  // namespace kodrun

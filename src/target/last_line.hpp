#pragma once
#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace kodrun::target {

// The bytes of the file's last non-empty line without its line breaks (CR and LF), read backwards from
// the end so that the cost does not grow with the file; an empty file gives an empty line.
Result<std::string> ReadLastLineBytes(const std::filesystem::path& path);

}  // namespace kodrun::target

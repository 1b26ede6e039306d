#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace kodrun {

// The whole file as bytes; a failure carries the operating system's reason and the path.
Result<std::string> ReadTextFile(const std::filesystem::path& path);

// The whole text under a temporary name beside the target, then renamed over it, so a reader never sees a
// half-written file; a failed open, short write or rename is an error and leaves no temporary behind.
Result<void> WriteFileAtomically(const std::filesystem::path& path, std::string_view text);

// The operating system's text for an error code, as the file helpers quote it.
std::string SystemErrorText(const std::error_code& code);

}  // namespace kodrun

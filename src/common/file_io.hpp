#pragma once
#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace kodrun {

// The whole file as bytes; a failure carries the operating system's reason and the path.
Result<std::string> ReadTextFile(const std::filesystem::path& path);

// The operating system's text for an error code, as the file helpers quote it.
std::string SystemErrorText(const std::error_code& code);

}  // namespace kodrun

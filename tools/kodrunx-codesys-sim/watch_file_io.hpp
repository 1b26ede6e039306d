#pragma once
// The stand-in's side of the watch file: the last line, and appends that start on a fresh line as the
// watcher script's do.
#include <filesystem>
#include <string>
#include <string_view>

namespace kodrun::codesyssim {

std::string LastLine(const std::filesystem::path& path);

// The text as it is, on a line of its own when `fresh_line`; false when it could not be written.
bool AppendText(const std::filesystem::path& path, std::string_view text, bool fresh_line = true);

}  // namespace kodrun::codesyssim

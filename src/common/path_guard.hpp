#pragma once
// The one gate between outside data (DMS texts, request fields) and the file system: every generated
// file or folder path is built here, from a trusted root and names that cannot leave it.
#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "common/result.hpp"

namespace kodrun {

// Refuses a name that is not one plain file or folder name on every platform the service runs on:
// empty, "." or "..", path separators, a drive prefix or any other ":", the characters Windows
// reserves, control characters, a Windows device name (with or without extension) and a trailing dot
// or blank. The error names what the name is and the name itself, e.g.
// "invalid project name 'a/b': it must not contain a path separator".
Result<void> CheckName(std::string_view name, std::string_view what);

// root joined with each part, every part checked by CheckName. The result is lexically normal and
// stays inside root; when root exists, the resolved result (symbolic links followed) must stay inside
// the resolved root too, so a link inside root that points elsewhere is refused.
Result<std::filesystem::path> GuardedPath(const std::filesystem::path& root,
                                          std::initializer_list<std::string_view> parts);

}  // namespace kodrun

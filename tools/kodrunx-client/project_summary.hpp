#pragma once
// What a generation wrote into a project folder, in a few lines: the contents of the whole-PLC document
// and the Modbus mapping, and every file with its size.
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"

namespace kodrun::client {

// The project folder below `projects` whose whole-PLC document was written at or after `since`: the newest
// such one; nothing when none was.
std::optional<std::filesystem::path> WrittenProject(const std::filesystem::path& projects,
                                                    std::filesystem::file_time_type since);

// The summary of a project folder ("<projects>/<project name>", with cfg/ and plc/).
Result<std::string> SummariseProject(const std::filesystem::path& project);

}  // namespace kodrun::client

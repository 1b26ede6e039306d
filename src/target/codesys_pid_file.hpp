#pragma once
// Beside the watch file, the CODESYS process that serves it: a service that ended without its shutdown
// (killed, or the machine lost power) leaves its CODESYS running, and the next run ends that one before
// it starts its own, so that never two processes answer one watch file.
#include <filesystem>
#include <optional>

#include "common/result.hpp"
#include "target/process_identity.hpp"

namespace kodrun::target {

// "<watch file without .json>.pid" in the same folder.
std::filesystem::path PidFileOf(const std::filesystem::path& watch_file);

Result<void> WritePidFile(const std::filesystem::path& pid_file, const ProcessIdentity& identity);
// Nothing when there is no pid file; a file that is no pid file is an error.
Result<std::optional<ProcessIdentity>> ReadPidFile(const std::filesystem::path& pid_file);
void RemovePidFile(const std::filesystem::path& pid_file);

}  // namespace kodrun::target

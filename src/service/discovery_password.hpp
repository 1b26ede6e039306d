#pragma once
// Where the discovery password comes from. A password on the command line is visible to every local user
// (the process list shows it), so it can also come from a file or from the environment.
#include <functional>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "service/command_line.hpp"

namespace kodrun::service {

inline constexpr const char* kPasswordVariable = "KODRUNX_DISCOVERY_PASSWORD";

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment.
std::optional<std::string> ProcessEnvironment(const std::string& name);

// Fills options.password when -password was not given: from -password-file (its first line), else from
// the environment variable. A password file that cannot be read is an error naming the file, never the
// password.
Result<void> ResolvePassword(Options& options, const EnvironmentLookup& environment = ProcessEnvironment);

}  // namespace kodrun::service

#pragma once
#include <string>
#include <vector>

namespace kodrun::service {

// The kodrunx entry point: command line, configuration, catalogue; returns the process exit status.
// `argv`: the program's name, then its arguments, as UTF-8.
int RunStartup(const std::vector<std::string>& argv);

}  // namespace kodrun::service

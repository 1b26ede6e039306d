#pragma once
// `kodrunx generate`: one generation in this process, without serving and without registering at the
// discovery service, for build pipelines.
#include <string>
#include <vector>

#include "service/command_line.hpp"
#include "service/default_roots.hpp"

namespace kodrun::service {

inline constexpr const char* kGenerateCommand = "generate";

// args are those after "generate": "--request FILE", "--check" and the service's options. The progress
// rows go to stderr and the answer of a generation request to stdout. Returns 0 when the generation
// succeeded, 1 when it failed (the error on stderr), 2 for bad usage or a request refused before any
// generation starts. A dry run ("--check") prints its findings instead and returns 1 when there are any.
// `roots` are those of the service (see default_roots.hpp), so that an installed kodrunx generates from
// the configuration installed with it.
int RunGenerateCommand(const std::string& program, const std::vector<std::string>& args,
                       const DefaultRoots& roots);

// `defaults`: the option values before parsing, as the usage text shows them.
std::string GenerateUsage(const std::string& program, const Options& defaults);

}  // namespace kodrun::service

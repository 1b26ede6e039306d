#pragma once
// Where the option defaults point. From a build folder they name the bundled configuration relative to the
// working directory ("../cfg/KodrunX/..."); an installed kodrunx (<prefix>/bin/kodrunx) started anywhere
// else falls back to the configuration installed with it.
#include <filesystem>
#include <string>

#include "service/command_line.hpp"

namespace kodrun::service {

struct DefaultRoots {
    std::string Config;   // replaces "../cfg/KodrunX" in the defaults
    std::string Project;  // replaces "../proj"
};

// The relative defaults while working_dir/../cfg/KodrunX exists or the program does not live in a "bin"
// folder; otherwise <prefix>/share/kodrunx/cfg/KodrunX, when it exists, with projects written to "proj" in
// the working directory (the installed prefix is usually not writable).
DefaultRoots ResolveDefaultRoots(const std::filesystem::path& executable,
                                 const std::filesystem::path& working_dir);

// Rebases the options still holding their built-in defaults onto roots; call before parsing so that
// options given on the command line win.
void ApplyDefaultRoots(const DefaultRoots& roots, Options& options);

// The running program's own file, for finding what was installed beside it.
std::filesystem::path ExecutablePath(const std::string& argv0);

}  // namespace kodrun::service

#pragma once
// The command line the service starts CODESYS with, as the stand-in reads it.
#include <string>
#include <vector>

#include "common/result.hpp"

namespace kodrun::codesyssim {

struct CommandLine {
    std::string Profile;
    std::string Script;
    // The four script arguments.
    std::string ProjectRoot;
    std::string ScriptProfile;
    std::string WatchFile;
    std::string Address;
};

// --noUI --profile=<profile> --runscript=<script> --scriptargs:<root> "<profile>" "<watch file>" "<address>",
// the script arguments in one argument. The watch file may hold any character, quotes too: it is what
// lies between the profile's and the address's quotes.
Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);

}  // namespace kodrun::codesyssim

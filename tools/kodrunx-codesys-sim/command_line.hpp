#pragma once
// The command line the service starts CODESYS with, as the stand-in reads it.
#include <string>
#include <string_view>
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

// The same, from the whole line the Windows command interpreter starts the program with:
// "<program>" --noUI --profile="<profile>" --runscript='<script>' --scriptargs:'<root> "<profile>"
// "<watch file>" "<address>"'. It is read as it stands: the standard argument splitting would take the
// script arguments apart.
Result<CommandLine> ParseInterpreterLine(std::string_view line);

}  // namespace kodrun::codesyssim

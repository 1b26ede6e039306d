#pragma once
// How CODESYS is started for the watcher script: an argument vector where no command interpreter is
// involved, and the interpreter line where one is (Windows), built only from texts it cannot misread.
#include <string>
#include <vector>

#include "common/result.hpp"

namespace kodrun::target {

struct CodesysLaunch {
    std::string CodesysPath;
    std::string Profile;
    std::string ScriptPath;
    std::string ProjectRoot;
    std::string WatchFile;
    std::string Address;
};

// --noUI, --profile=<profile>, --runscript=<script>, and the four script arguments as one
// "--scriptargs:<root> \"<profile>\" \"<watch file>\" \"<address>\"".
std::vector<std::string> CodesysArguments(const CodesysLaunch& launch);

// Refuses every text of the launch that holds a character the Windows command interpreter would act on
// (& | < > ^ % " !) or a control character, naming the character and the text.
Result<void> CheckInterpreterSafe(const CodesysLaunch& launch);

// The interpreter's whole command line: interpreter /C "<command>", the command as the watcher script
// expects it. Fails as CheckInterpreterSafe does.
Result<std::string> CodesysInterpreterCommand(const CodesysLaunch& launch, const std::string& interpreter);

// The process's output line as the log may hold it: a line naming a password or a token is masked.
std::string MaskedOutputLine(const std::string& line);

}  // namespace kodrun::target

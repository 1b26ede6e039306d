#pragma once
// The command line as the UTF-8 texts the programs work in.
#include <string>
#include <vector>

namespace kodrun {

// The arguments after the program's name, and that name first. On Windows argv is in the ANSI code page
// and loses what it cannot show, so the line is read again in UTF-16; the console is set to show UTF-8,
// and standard output and error write their bytes as they are, without a carriage return added.
std::vector<std::string> ProgramArguments(int argc, char** argv);

#ifdef _WIN32
// The whole command line as the program was started with it, before any splitting.
std::string RawCommandLine();
#endif

}  // namespace kodrun

/*
 * Sets up the console and output streams, then splits the UTF-16 command line and converts each
 * argument to UTF-8.
 */
#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "common/program_arguments.hpp"
#include "common/wide_text.hpp"

namespace kodrun {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // When the split fails, the arguments come from argv as it was passed in.
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
    // The array and its strings are one block that LocalFree releases, so it goes after the last
    // conversion.
    LocalFree(wide);
    return arguments;
}

std::string RawCommandLine() {
    return Utf8FromWide(GetCommandLineW());
}

}  // namespace kodrun

#endif

#pragma once
// Which file the log goes to, from the logger's path setting and the program's own name.
#include <string>
#include <string_view>

namespace kodrun::framework {

// Start-up hands over the path the program was started with (argv[0]). Until then the program's name
// counts as "kodrunx".
void SetProgramPath(std::string_view program_path);

// The last element of the program path, such as "service.exe".
std::string ProgramFileName();

// A path containing ".log" anywhere is the file name itself. Otherwise the path is a prefix followed
// directly (no separator added) by the program's name up to its first "." and ".log".
std::string LogFileName(std::string_view path);

}  // namespace kodrun::framework

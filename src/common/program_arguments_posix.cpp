/*
 * Copies argv as it stands, program name first, without converting anything.
 */
#ifndef _WIN32

#include "common/program_arguments.hpp"

namespace kodrun {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace kodrun

#endif

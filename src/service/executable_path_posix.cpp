// The program's file from the kernel's link; argv[0] only where that link is missing.
#ifndef _WIN32

#include <system_error>

#include "service/default_roots.hpp"

namespace kodrun::service {

std::filesystem::path ExecutablePath(const std::string& argv0) {
    std::error_code error;
    auto own = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return own;
    return std::filesystem::absolute(argv0, error);
}

}  // namespace kodrun::service

#endif

// The soft descriptor limit, the one an open runs into.
#ifndef _WIN32

#include <sys/resource.h>

#include "framework/open_file_limit.hpp"

namespace kodrun::framework {

std::optional<size_t> OpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<size_t>(limit.rlim_cur);
}

}  // namespace kodrun::framework

#endif

// Sockets are kernel handles here, not C runtime files: no descriptor limit applies to them.
#ifdef _WIN32

#include "framework/open_file_limit.hpp"

namespace kodrun::framework {

std::optional<size_t> OpenFileLimit() {
    return std::nullopt;
}

}  // namespace kodrun::framework

#endif

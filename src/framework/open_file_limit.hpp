#pragma once
// How many files, sockets among them, the process may have open at once.
#include <cstddef>
#include <optional>

namespace kodrun::framework {

// Nothing where the platform sets no such limit on sockets, or sets none at all.
std::optional<size_t> OpenFileLimit();

}  // namespace kodrun::framework

#ifdef _WIN32

#include "common/huge_pages.hpp"

namespace kodrun {

// Large pages need a privilege the service does not have; the hint is dropped.
void PreferHugePages(const void*, size_t) {}

}  // namespace kodrun

#endif

#ifndef _WIN32

#include <sys/mman.h>

#include <cstdint>

#include "common/huge_pages.hpp"

namespace kodrun {

void PreferHugePages(const void* data, size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHugePage - 1);
    // Only whole huge pages, so that no neighbouring memory is touched by the advice.
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace kodrun

#endif

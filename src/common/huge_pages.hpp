#pragma once
// Memory a generation fills in one go and in bulk (a DMS answer of tens of megabytes, the list of its
// 300,000 results) is better served by huge pages: touched page by page, it cost a fault per 4 KiB,
// a fifth of a generation's time.
#include <cstddef>

namespace kodrun {

// Asks the system to back the whole 2 MiB pages inside the range with huge pages when they are first
// touched; a hint only, which platforms without it ignore.
void PreferHugePages(const void* data, size_t size);

}  // namespace kodrun

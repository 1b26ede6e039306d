#pragma once
// What change detection compares: size and modification time, never the content.
#include <cstdint>

namespace kodrun::target {

struct FileStamp {
    std::uint64_t size = 0;
    // In the platform's own unit and epoch: only compared.
    std::int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};

}  // namespace kodrun::target

#include "target/watch_file_lines.hpp"

#include <string>
#include <vector>

#include "common/utf8_path.hpp"
#include "target/watch_file_handle.hpp"

namespace kodrun::target {
namespace {

constexpr size_t kBlock = 64 * 1024;

Result<void> TooLong(const std::filesystem::path& file, size_t longest) {
    return fail(ErrorKind::InvalidInput, "codesys wrote a line of more than {} bytes to the watch file {}",
                longest, Utf8Of(file));
}

}  // namespace

Result<void> WatchFileLines::ReadNew(const Take& take) {
    auto handle = WatchFileHandle::Open(file_, WatchFileHandle::Access::Read);
    if (!handle) return fail(handle.error());
    auto stamp = handle->Stamp();
    if (!stamp) return fail(stamp.error());
    // Cut shorter by someone else: what it holds now is not news.
    if (stamp->size < point_) point_ = stamp->size;
    std::string line;
    std::vector<char> block(kBlock);
    std::uint64_t at = point_;
    for (;;) {
        auto got = handle->ReadAt(at, block.data(), block.size());
        if (!got) return fail(got.error());
        if (*got == 0) return {};  // what is left without its line feed waits for the next look
        for (size_t i = 0; i < *got; ++i) {
            const char c = block[i];
            if (c != '\n') {
                if (line.size() >= longest_line_) return TooLong(file_, longest_line_);
                line += c;
                continue;
            }
            point_ = at + i + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            auto stop = take(line);
            if (!stop) return fail(stop.error());
            if (*stop) return {};
            line.clear();
        }
        at += *got;
    }
}

Result<void> WatchFileLines::Append(std::string_view text) {
    auto handle = WatchFileHandle::Open(file_, WatchFileHandle::Access::Append);
    if (!handle) return fail(handle.error());
    auto before = handle->Stamp();
    if (!before) return fail(before.error());
    std::string bytes;
    bytes.reserve(text.size() + 2);
    if (before->size > 0) {
        char last = '\n';
        auto got = handle->ReadAt(before->size - 1, &last, 1);
        if (!got) return fail(got.error());
        if (*got == 1 && last != '\n') bytes += '\n';
    }
    bytes.append(text);
    bytes += '\n';
    point_ = before->size;
    if (auto appended = handle->Append(bytes); !appended) {
        // A line torn by a full disk would be glued to the next writer's line.
        if (auto cut = handle->Truncate(before->size); !cut)
            return fail(ErrorKind::IO, "{}; cutting it back failed too: {}", appended.error().text,
                        cut.error().text);
        return fail(appended.error());
    }
    return {};
}

Result<void> WatchFileLines::SkipToEnd() {
    auto stamp = Stamp();
    if (!stamp) return fail(stamp.error());
    point_ = stamp->size;
    return {};
}

Result<FileStamp> WatchFileLines::Stamp() const {
    auto handle = WatchFileHandle::Open(file_, WatchFileHandle::Access::Read);
    if (!handle) return fail(handle.error());
    return handle->Stamp();
}

}  // namespace kodrun::target

#pragma once
// The watch file (and the pid file beside it) opened without following a symbolic link: whoever can write
// into the project folder must not redirect the service's requests, which name paths and PLC settings, to
// a file elsewhere. One file per platform implements it; a link or anything but a plain file is refused.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "common/result.hpp"
#include "target/file_stamp.hpp"

namespace kodrun::target {

class WatchFileHandle {
  public:
    enum class Access {
        Read,
        Append,  // created when missing; every write goes to the end
    };

    static Result<WatchFileHandle> Open(const std::filesystem::path& path, Access access);

    WatchFileHandle(WatchFileHandle&&) noexcept;
    WatchFileHandle& operator=(WatchFileHandle&&) noexcept;
    ~WatchFileHandle();

    Result<FileStamp> Stamp() const;
    // Up to `size` bytes from `offset`; fewer only at the end of the file.
    Result<size_t> ReadAt(std::uint64_t offset, char* buffer, size_t size) const;
    // All of `bytes` at the end of the file, or an error.
    Result<void> Append(std::string_view bytes);
    Result<void> Truncate(std::uint64_t size);

    const std::filesystem::path& Path() const { return path_; }

  private:
    struct Native;
    WatchFileHandle(std::filesystem::path path, std::unique_ptr<Native> native);

    std::filesystem::path path_;
    std::unique_ptr<Native> native_;
};

}  // namespace kodrun::target

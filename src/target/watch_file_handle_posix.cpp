// O_NOFOLLOW refuses a link in the last part of the path; O_NONBLOCK keeps a FIFO put in the file's place
// from blocking the open, and the type check then refuses it.
#ifndef _WIN32

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/utf8_path.hpp"
#include "target/watch_file_handle.hpp"

namespace kodrun::target {

// Owns the descriptor, so each early return in Open closes it; -1 means nothing was opened.
struct WatchFileHandle::Native {
    int fd = -1;
    ~Native() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

std::string Reason() {
    return std::strerror(errno);
}

}  // namespace

WatchFileHandle::WatchFileHandle(std::filesystem::path path, std::unique_ptr<Native> native)
    : path_(std::move(path)), native_(std::move(native)) {}
// Defaulted here and not in the header because unique_ptr needs the complete Native to destroy it.
// A moved-from handle holds no Native, and only assignment or destruction may follow.
WatchFileHandle::WatchFileHandle(WatchFileHandle&&) noexcept = default;
WatchFileHandle& WatchFileHandle::operator=(WatchFileHandle&&) noexcept = default;
WatchFileHandle::~WatchFileHandle() = default;

Result<WatchFileHandle> WatchFileHandle::Open(const std::filesystem::path& path, Access access) {
    // Append also asks for reading, so one handle can serve ReadAt, Append and Truncate. O_CLOEXEC
    // keeps the descriptor out of programs the service starts.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK |
                      (access == Access::Append ? O_RDWR | O_APPEND | O_CREAT : O_RDONLY);
    auto native = std::make_unique<Native>();
    // The mode matters only when O_CREAT makes the file, and the umask still narrows it.
    native->fd = ::open(path.c_str(), flags, 0644);
    if (native->fd < 0) {
        if (errno == ELOOP)
            return fail(ErrorKind::IO, "open {}: refused, it is a symbolic link", Utf8Of(path));
        return fail(ErrorKind::IO, "open {}: {}", Utf8Of(path), Reason());
    }
    // Asks the open descriptor and not the path, so the file checked is the file used even if the
    // name is replaced meanwhile.
    struct stat info {};
    if (::fstat(native->fd, &info) != 0) return fail(ErrorKind::IO, "stat {}: {}", Utf8Of(path), Reason());
    if (!S_ISREG(info.st_mode))
        return fail(ErrorKind::IO, "open {}: refused, not a plain file", Utf8Of(path));
    return WatchFileHandle(path, std::move(native));
}

Result<FileStamp> WatchFileHandle::Stamp() const {
    struct stat info {};
    if (::fstat(native_->fd, &info) != 0) return fail(ErrorKind::IO, "stat {}: {}", Utf8Of(path_), Reason());
    // Whole seconds and the rest are joined into nanoseconds: 2 s and 5 ns give 2000000005.
    return FileStamp{static_cast<std::uint64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// pread takes its own offset and leaves the file position alone. A short read is continued: 60 of
// 100 bytes make the next call ask for 40 at offset + 60. An error after some bytes drops the
// count.
Result<size_t> WatchFileHandle::ReadAt(std::uint64_t offset, char* buffer, size_t size) const {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(native_->fd, buffer + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(ErrorKind::IO, "read {}: {}", Utf8Of(path_), Reason());
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

// A short write is carried on with the remaining bytes, and a write of nothing counts as failure
// so the loop cannot spin. An error may leave a first part in the file, which Truncate can cut
// off.
Result<void> WatchFileHandle::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(native_->fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            return fail(ErrorKind::IO, "append to {}: {}", Utf8Of(path_), n < 0 ? Reason() : "no room");
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

// Needs a handle opened with Append. O_APPEND makes the next write land at the new end; a size
// beyond the present one would fill the gap with zero bytes.
Result<void> WatchFileHandle::Truncate(std::uint64_t size) {
    if (::ftruncate(native_->fd, static_cast<off_t>(size)) != 0)
        return fail(ErrorKind::IO, "truncate {}: {}", Utf8Of(path_), Reason());
    return {};
}

}  // namespace kodrun::target

#endif

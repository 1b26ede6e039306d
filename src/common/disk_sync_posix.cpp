/*
 * Flushes files and folders to disk on POSIX systems through one shared helper that opens the
 * path, calls fsync and closes it again.
 */
#ifndef _WIN32

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "common/disk_sync.hpp"
#include "common/file_io.hpp"

#include "common/utf8_path.hpp"

namespace kodrun {
namespace {

Result<void> Sync(const std::filesystem::path& path, int flags) {
    // Without O_CREAT a missing path is an error. O_CLOEXEC keeps the descriptor out of programs
    // started meanwhile.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return fail(ErrorKind::IO, "sync {}: {}", Utf8Of(path),
                    SystemErrorText(std::error_code(errno, std::generic_category())));
    const int synced = ::fsync(fd);
    // Saved at once because close may overwrite errno.
    const int reason = errno;
    ::close(fd);
    if (synced != 0)
        return fail(ErrorKind::IO, "sync {}: {}", Utf8Of(path),
                    SystemErrorText(std::error_code(reason, std::generic_category())));
    return {};
}

}  // namespace

Result<void> SyncFile(const std::filesystem::path& file) {
    return Sync(file, O_RDONLY);
}

Result<void> SyncFolder(const std::filesystem::path& folder) {
    // A bare file name has an empty parent path, which stands for the current folder; open would
    // reject the empty text.
    return Sync(folder.empty() ? std::filesystem::path(".") : folder, O_RDONLY | O_DIRECTORY);
}

}  // namespace kodrun

#endif

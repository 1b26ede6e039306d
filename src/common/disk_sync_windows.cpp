/*
 * Flushes a file's data to disk on Windows, while the folder step does nothing and reports
 * success.
 */
#ifdef _WIN32

#include <windows.h>

#include "common/disk_sync.hpp"

#include "common/utf8_path.hpp"

namespace kodrun {

Result<void> SyncFile(const std::filesystem::path& file) {
    // FlushFileBuffers needs a handle with write access. The share flags admit other readers and
    // writers, and OPEN_EXISTING makes a missing file an error.
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return fail(ErrorKind::IO, "sync {}: cannot open the file", Utf8Of(file));
    const BOOL flushed = FlushFileBuffers(handle);
    // Closed before the result is examined, so a failed flush does not leak the handle.
    CloseHandle(handle);
    if (!flushed) return fail(ErrorKind::IO, "sync {}: cannot flush the file", Utf8Of(file));
    return {};
}

// NTFS journals the rename itself; a folder cannot be flushed like a file.
Result<void> SyncFolder(const std::filesystem::path&) {
    return {};
}

}  // namespace kodrun

#endif

// FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself instead of its target; the attributes of
// what was opened then tell it apart and it is refused. The sharing modes let CODESYS hold the file open
// for appending while the service reads and appends.
#ifdef _WIN32

#include <windows.h>

#include "common/utf8_path.hpp"
#include "common/windows_handle.hpp"
#include "target/watch_file_handle.hpp"

namespace kodrun::target {

struct WatchFileHandle::Native {
    WindowsHandle handle;
};

namespace {

// Takes the code as an argument so that ReadAt can test an error first and then report the same
// one.
std::string Reason(DWORD code) {
    return std::system_category().message(static_cast<int>(code));
}

}  // namespace

WatchFileHandle::WatchFileHandle(std::filesystem::path path, std::unique_ptr<Native> native)
    : path_(std::move(path)), native_(std::move(native)) {}
// Defaulted where Native is complete, which unique_ptr needs to destroy it; a moved-from handle
// must not be used for file access.
WatchFileHandle::WatchFileHandle(WatchFileHandle&&) noexcept = default;
WatchFileHandle& WatchFileHandle::operator=(WatchFileHandle&&) noexcept = default;
WatchFileHandle::~WatchFileHandle() = default;

Result<WatchFileHandle> WatchFileHandle::Open(const std::filesystem::path& path, Access access) {
    const bool append = access == Access::Append;
    // Writing anywhere (FILE_WRITE_DATA) is needed only to cut a failed append back.
    const DWORD rights = append ? FILE_READ_DATA | FILE_APPEND_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES
                                : FILE_READ_DATA | FILE_READ_ATTRIBUTES;
    auto native = std::make_unique<Native>();
    // FILE_SHARE_DELETE lets others rename or delete the file while it is open here. The null
    // security attributes keep child processes from inheriting the handle.
    native->handle = WindowsHandle(CreateFileW(
        path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        append ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!native->handle) return fail(ErrorKind::IO, "open {}: {}", Utf8Of(path), Reason(GetLastError()));
    // The attributes come from the open handle, not from the path, so a name replaced after the
    // open cannot change what is checked.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(native->handle.Get(), &info))
        return fail(ErrorKind::IO, "stat {}: {}", Utf8Of(path), Reason(GetLastError()));
    // Tested before the directory attribute because a junction carries both and should be reported
    // as a link. Reparse points of other kinds are refused here too.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return fail(ErrorKind::IO, "open {}: refused, it is a symbolic link", Utf8Of(path));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ||
        GetFileType(native->handle.Get()) != FILE_TYPE_DISK)
        return fail(ErrorKind::IO, "open {}: refused, not a plain file", Utf8Of(path));
    return WatchFileHandle(path, std::move(native));
}

Result<FileStamp> WatchFileHandle::Stamp() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(native_->handle.Get(), &info))
        return fail(ErrorKind::IO, "stat {}: {}", Utf8Of(path_), Reason(GetLastError()));
    // Both values arrive as 32-bit halves: high 1 and low 5 make 4294967301. The widening has to
    // come before the shift, which would otherwise exceed the 32 bits of a DWORD.
    const auto size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    const auto modified =
        (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
    // The time counts 100-nanosecond steps from 1601, while the POSIX stamp counts nanoseconds
    // from 1970, so stamps compare only with others of the same platform.
    return FileStamp{size, static_cast<std::int64_t>(modified)};
}

Result<size_t> WatchFileHandle::ReadAt(std::uint64_t offset, char* buffer, size_t size) const {
    size_t got = 0;
    while (got < size) {
        // The handle is not opened for overlapped work, so the call still waits for its result;
        // the structure only carries the position. Position 4294967301 splits into Offset 5 and
        // OffsetHigh 1.
        OVERLAPPED at{};
        const std::uint64_t position = offset + got;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD n = 0;
        // At most 1 MiB a pass keeps the count within a DWORD: 3000000 bytes are asked for as
        // 1048576, 1048576 and 902848.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(size - got, 1u << 20));
        if (!ReadFile(native_->handle.Get(), buffer + got, want, &n, &at)) {
            const DWORD code = GetLastError();
            // With a position given, a read that starts at the end of the file fails with this
            // code; it ends the loop with the bytes so far and is no error.
            if (code == ERROR_HANDLE_EOF) break;
            return fail(ErrorKind::IO, "read {}: {}", Utf8Of(path_), Reason(code));
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

// The handle may also write anywhere, so appending is not implied by its rights and each pass has
// to ask for the end itself. An error can follow passes that already wrote.
Result<void> WatchFileHandle::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        // Both offsets at their maximum: the write goes to the end of the file as it is then.
        OVERLAPPED at{};
        at.Offset = 0xFFFFFFFF;
        at.OffsetHigh = 0xFFFFFFFF;
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(native_->handle.Get(), bytes.data(), want, &n, &at) || n == 0)
            return fail(ErrorKind::IO, "append to {}: {}", Utf8Of(path_), Reason(GetLastError()));
        bytes.remove_prefix(n);
    }
    return {};
}

// Sets the length through the handle without using the file pointer, which SetEndOfFile would
// depend on. It needs FILE_WRITE_DATA, so a handle opened with Read gets an error.
Result<void> WatchFileHandle::Truncate(std::uint64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(native_->handle.Get(), FileEndOfFileInfo, &end, sizeof end))
        return fail(ErrorKind::IO, "truncate {}: {}", Utf8Of(path_), Reason(GetLastError()));
    return {};
}

}  // namespace kodrun::target

#endif

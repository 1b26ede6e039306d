// The creation time and the image file, read through a handle opened for querying only.
#ifdef _WIN32

#include <vector>

#include <windows.h>

#include "common/wide_text.hpp"
#include "common/windows_handle.hpp"
#include "target/process_identity.hpp"

namespace kodrun::target {
namespace {

Result<ProcessIdentity> IdentityOfHandle(std::int64_t pid, HANDLE process) {
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
        return fail(ErrorKind::NotFound, "no process {}", pid);
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return fail(ErrorKind::NotFound, "no process {}", pid);
    std::vector<wchar_t> image(32768);
    DWORD length = static_cast<DWORD>(image.size());
    if (!QueryFullProcessImageNameW(process, 0, image.data(), &length))
        return fail(ErrorKind::NotFound, "no process {}", pid);
    const auto started = (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
    return ProcessIdentity{pid, std::to_string(started),
                           Utf8FromWide(std::wstring_view(image.data(), length))};
}

WindowsHandle OpenForEnding(std::int64_t pid) {
    return WindowsHandle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE,
                                     FALSE, static_cast<DWORD>(pid)));
}

}  // namespace

Result<ProcessIdentity> IdentityOf(std::int64_t pid) {
    if (pid <= 0) return fail(ErrorKind::NotFound, "no process {}", pid);
    WindowsHandle process = OpenForEnding(pid);
    if (!process) return fail(ErrorKind::NotFound, "no process {}", pid);
    return IdentityOfHandle(pid, process.Get());
}

// The job that held what it started has gone with the earlier service, and with it, as its limits say,
// everything in it; this is for a process that got out of it.
bool EndProcessOf(const ProcessIdentity& identity, std::chrono::milliseconds grace) {
    if (identity.Pid <= 0) return false;
    WindowsHandle process = OpenForEnding(identity.Pid);
    if (!process) return false;
    auto now = IdentityOfHandle(identity.Pid, process.Get());
    if (!now || *now != identity) return false;
    TerminateProcess(process.Get(), 1);
    WaitForSingleObject(process.Get(), static_cast<DWORD>(grace.count()));
    return true;
}

}  // namespace kodrun::target

#endif

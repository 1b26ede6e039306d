// The program's file as the loader knows it.
#ifdef _WIN32

#include <system_error>
#include <vector>

#include <windows.h>

#include "service/default_roots.hpp"

namespace kodrun::service {

std::filesystem::path ExecutablePath(const std::string& argv0) {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) break;
        // A path that does not fit is cut off and the returned length equals the buffer size, so
        // only a smaller length is complete. Otherwise the buffer doubles, from 260 to 520 and so
        // on, and the call is repeated.
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
    std::error_code error;
    return std::filesystem::absolute(argv0, error);
}

}  // namespace kodrun::service

#endif

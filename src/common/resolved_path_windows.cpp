/*
 * Resolves a path by opening it and asking Windows for the final name behind the handle. The
 * absolute path is first shortened from its end until something exists, because only that can be
 * opened. The names cut off are then appended to the resolved part unchanged.
 */
#ifdef _WIN32

#include <string>

#include "common/resolved_path.hpp"
#include "common/utf8_path.hpp"
#include "common/windows_handle.hpp"

namespace kodrun {
namespace {

// "\\?\C:\a" is "C:\a", "\\?\UNC\server\share" is "\\server\share".
std::wstring WithoutLongPrefix(std::wstring path) {
    // The UNC form is tested first because the shorter prefix matches it too; its eight characters
    // give way to two backslashes.
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

}  // namespace

Result<std::filesystem::path> ResolvedPath(const std::filesystem::path& path) {
    std::error_code code;
    std::filesystem::path existing = std::filesystem::absolute(path, code).lexically_normal();
    if (code) return fail(ErrorKind::IO, "cannot resolve path '{}': {}", Utf8Of(path), code.message());
    // The deepest part that is there, a link whose target is missing included (its own entry exists).
    std::filesystem::path rest;
    while (GetFileAttributesW(existing.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // A bare root has no name left to cut, so the loop stops there even when the drive is
        // absent.
        if (!existing.has_relative_path()) break;
        // With only "C:\a" present, "C:\a\b\c" makes rest grow from "c" to "b\c".
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = existing.parent_path();
    }
    // Opening follows every link and junction on the way; one that leads nowhere fails here.
    WindowsHandle opened(CreateFileW(existing.c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened) {
        // The attributes are those of the entry itself, not of what it points to, so a link can
        // still have them after opening it failed.
        if (const DWORD attributes = GetFileAttributesW(existing.c_str());
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            return fail(ErrorKind::InvalidInput, "path '{}' passes the dangling link '{}'", Utf8Of(path),
                        Utf8Of(existing));
        }
        return fail(ErrorKind::IO, "cannot resolve path '{}': '{}' cannot be opened (error {})", Utf8Of(path),
                    Utf8Of(existing), GetLastError());
    }
    std::wstring final_path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(opened.Get(), final_path.data(),
                                                       static_cast<DWORD>(final_path.size()), 0);
        if (length == 0) {
            return fail(ErrorKind::IO, "cannot resolve path '{}': error {}", Utf8Of(path), GetLastError());
        }
        // On success the length excludes the terminating null and is below the buffer size;
        // otherwise it is the size needed, null included, and the loop asks again.
        if (length < final_path.size()) {
            final_path.resize(length);
            break;
        }
        final_path.resize(length);
    }
    std::filesystem::path resolved(WithoutLongPrefix(std::move(final_path)));
    return rest.empty() ? resolved : resolved / rest;
}

}  // namespace kodrun

#endif

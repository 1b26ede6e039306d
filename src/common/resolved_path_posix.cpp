/*
 * Makes the path absolute, then lets weakly_canonical resolve the links in the part that exists.
 */
#ifndef _WIN32

#include "common/file_io.hpp"
#include "common/resolved_path.hpp"
#include "common/utf8_path.hpp"

namespace kodrun {

Result<std::filesystem::path> ResolvedPath(const std::filesystem::path& path) {
    std::error_code code;
    const std::filesystem::path absolute = std::filesystem::absolute(path, code);
    if (!code) {
        std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, code);
        if (!code) return resolved;
    }
    // Both steps report through the same code, so this names whichever failed; the second runs
    // only after the first succeeded.
    return fail(ErrorKind::IO, "cannot resolve path '{}': {}", Utf8Of(path), SystemErrorText(code));
}

}  // namespace kodrun

#endif

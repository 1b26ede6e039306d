#include "common/path_guard.hpp"

#include <array>
#include <string>

#include <fmt/format.h>

#include "common/file_io.hpp"
#include "common/printable_text.hpp"
#include "common/resolved_path.hpp"
#include "common/text_case.hpp"

#include "common/utf8_path.hpp"

namespace kodrun {
namespace {

namespace fs = std::filesystem;

// Names Windows opens as devices whatever the folder and the extension ("NUL.txt" is NUL).
// Windows also takes the superscript digits one to three as COM and LPT numbers.
constexpr std::array<std::string_view, 30> kDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "CONIN$", "CONOUT$", "COM1", "COM2", "COM3", "COM4",
    "COM5", "COM6", "COM7", "COM8", "COM9",   "COM¹",    "COM²", "COM³", "LPT1", "LPT2",
    "LPT3", "LPT4", "LPT5", "LPT6", "LPT7",   "LPT8",    "LPT9", "LPT¹", "LPT²", "LPT³"};

// Characters no Windows file name may hold (':' is treated apart: drive prefix or stream name).
constexpr std::string_view kReservedCharacters = "<>\"|?*";

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// The part before the first dot, without the blanks Windows ignores there ("CON .txt" is CON).
std::string_view DeviceStem(std::string_view name) {
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    return stem;
}

// Why the name is refused; empty when it is a plain name.
std::string Refusal(std::string_view name) {
    if (name.empty()) return "it must not be empty";
    if (name == "." || name == "..") return "it must not be '.' or '..'";
    for (char c : name) {
        if (IsControl(c)) return "it must not contain control characters";
    }
    if (name.find_first_of("/\\") != std::string_view::npos) return "it must not contain a path separator";
    const auto first = static_cast<unsigned char>(name[0]);
    if (name.size() >= 2 && name[1] == ':' && ((first | 0x20) >= 'a' && (first | 0x20) <= 'z')) {
        return "it must not start with a drive prefix";
    }
    if (name.find(':') != std::string_view::npos) return "it must not contain ':'";
    if (const auto reserved = name.find_first_of(kReservedCharacters); reserved != std::string_view::npos) {
        return fmt::format("it must not contain '{}'", name[reserved]);
    }
    if (name.back() == '.' || name.back() == ' ') return "it must not end with a dot or a blank";
    const std::string_view stem = DeviceStem(name);
    for (std::string_view device : kDeviceNames) {
        if (EqualsIgnoringCase(stem, device)) {
            return fmt::format("it must not be the device name '{}'", device);
        }
    }
    return {};
}

// Without a trailing separator, so that "a/b/" and "a/b" compare alike.
fs::path WithoutTrailingSeparator(fs::path path) {
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path;
}

// By elements of the normal forms: "/pro/x" is not inside "/proj", "x" is inside "a/..".
bool IsInside(const fs::path& root, const fs::path& path) {
    const fs::path relative = WithoutTrailingSeparator(path.lexically_normal())
                                  .lexically_relative(WithoutTrailingSeparator(root.lexically_normal()));
    return !relative.empty() && *relative.begin() != "..";
}

// weakly_canonical resolves only what exists; a dangling link below root could still point anywhere
// once something is created through it.
Result<void> CheckNoDanglingLink(const fs::path& root, const fs::path& path,
                                 std::initializer_list<std::string_view> parts) {
    fs::path prefix = root;
    for (std::string_view part : parts) {
        prefix /= PathFromUtf8(part);
        std::error_code code;
        if (fs::symlink_status(prefix, code).type() == fs::file_type::symlink && !fs::exists(prefix, code)) {
            return fail(ErrorKind::InvalidInput, "path '{}' passes the dangling link '{}'", Utf8Of(path),
                        Utf8Of(prefix));
        }
    }
    return {};
}

Result<void> CheckResolvedInside(const fs::path& root, const fs::path& path,
                                 std::initializer_list<std::string_view> parts) {
    const auto resolved_root = ResolvedPath(root);
    if (!resolved_root)
        return fail(ErrorKind::IO, "cannot resolve the root folder '{}': {}", Utf8Of(root),
                    resolved_root.error().text);
    const auto resolved = ResolvedPath(path);
    if (!resolved) return fail(resolved.error());
    if (!IsInside(*resolved_root, *resolved)) {
        return fail(ErrorKind::InvalidInput, "path '{}' leads outside its root folder '{}'", Utf8Of(path),
                    Utf8Of(root));
    }
    return CheckNoDanglingLink(root, path, parts);
}

}  // namespace

Result<void> CheckName(std::string_view name, std::string_view what) {
    const std::string refusal = Refusal(name);
    if (refusal.empty()) return {};
    return fail(ErrorKind::InvalidInput, "invalid {} '{}': {}", what, PrintableText(name), refusal);
}

Result<fs::path> GuardedPath(const fs::path& root, std::initializer_list<std::string_view> parts) {
    if (root.empty()) return fail(ErrorKind::InvalidInput, "invalid root folder '': it must not be empty");
    fs::path joined = root;
    for (std::string_view part : parts) {
        if (auto checked = CheckName(part, "path element"); !checked) return fail(checked.error());
        joined /= PathFromUtf8(part);
    }
    const fs::path normal = WithoutTrailingSeparator(joined.lexically_normal());
    // Checked parts cannot climb; this holds the promise for whatever the parts check misses.
    if (!IsInside(root, normal)) {
        return fail(ErrorKind::InvalidInput, "path '{}' leaves its root folder '{}'", Utf8Of(joined),
                    Utf8Of(root));
    }
    std::error_code code;
    if (fs::exists(root, code)) {
        if (auto inside = CheckResolvedInside(root, normal, parts); !inside) return fail(inside.error());
    }
    return normal;
}

}  // namespace kodrun

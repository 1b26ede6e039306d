#include "common/file_io.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace kodrun {
namespace {

std::string ErrnoText() {
    const int reason = errno;
    return reason != 0 ? SystemErrorText(std::error_code(reason, std::generic_category())) : "write failed";
}

// A name beside the target that no other writer picks.
std::filesystem::path TemporaryPath(const std::filesystem::path& path) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    auto name = "." + path.filename().string() + ".tmp" + std::to_string(random());
    return path.parent_path() / name;
}

}  // namespace

Result<void> WriteFileAtomically(const std::filesystem::path& path, std::string_view text) {
    const auto temporary = TemporaryPath(path);
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return fail(ErrorKind::IO, "open {}: {}", path.string(), ErrnoText());
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    std::error_code code;
    if (!out) {
        const std::string reason = ErrnoText();
        std::filesystem::remove(temporary, code);
        return fail(ErrorKind::IO, "write {}: {}", path.string(), reason);
    }
    std::filesystem::rename(temporary, path, code);
    if (code) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return fail(ErrorKind::IO, "rename {}: {}", path.string(), SystemErrorText(code));
    }
    return {};
}

std::string SystemErrorText(const std::error_code& code) {
    std::string text = code.message();
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Result<std::string> ReadTextFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return fail(ErrorKind::IO, "read {}: is a directory", path.string());
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail(ErrorKind::IO, "open {}: {}", path.string(),
                    SystemErrorText(std::error_code(errno, std::generic_category())));
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        return fail(ErrorKind::IO, "read {}: {}", path.string(),
                    SystemErrorText(std::error_code(errno, std::generic_category())));
    }
    return content.str();
}

}  // namespace kodrun

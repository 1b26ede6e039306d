#include "common/file_io.hpp"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>
#include <thread>

#include "common/disk_sync.hpp"
#include "common/huge_pages.hpp"

#include "common/utf8_path.hpp"

namespace kodrun {
namespace {

std::string ErrnoText() {
    const int reason = errno;
    return reason != 0 ? SystemErrorText(std::error_code(reason, std::generic_category())) : "write failed";
}

std::string TemporaryPrefix(const std::filesystem::path& path) {
    return "." + Utf8Of(path.filename()) + ".tmp";
}

}  // namespace

std::filesystem::path TemporaryPathBeside(const std::filesystem::path& path) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    return path.parent_path() / PathFromUtf8(TemporaryPrefix(path) + std::to_string(random()));
}

void RemoveStaleTemporaries(const std::filesystem::path& path) {
    const std::string prefix = TemporaryPrefix(path);
    std::error_code code;
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder, code)) {
        const std::string name = Utf8Of(entry.path().filename());
        if (name.size() <= prefix.size() || !name.starts_with(prefix)) continue;
        if (name.find_first_not_of("0123456789", prefix.size()) != std::string::npos) continue;
        std::error_code ignored;
        std::filesystem::remove(entry.path(), ignored);
    }
}

std::error_code ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    constexpr int kAttempts = 40;
    constexpr auto kPause = std::chrono::milliseconds(50);
    std::error_code code;
    for (int attempt = 1;; ++attempt) {
        code.clear();
        std::filesystem::rename(from, to, code);
        const bool held = code == std::errc::permission_denied || code == std::errc::device_or_resource_busy;
        if (!held || attempt == kAttempts) return code;
        std::this_thread::sleep_for(kPause);
    }
}

Result<void> WriteSyncedFile(const std::filesystem::path& path, std::string_view text,
                             const std::filesystem::path& named) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fail(ErrorKind::IO, "open {}: {}", Utf8Of(named), ErrnoText());
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    std::error_code code;
    if (!out) {
        const std::string reason = ErrnoText();
        std::filesystem::remove(path, code);
        return fail(ErrorKind::IO, "write {}: {}", Utf8Of(named), reason);
    }
    // The data must be on the disk before a new name points at it, or a crash can leave an empty file.
    if (auto synced = SyncFile(path); !synced) {
        std::filesystem::remove(path, code);
        return fail(synced.error());
    }
    return {};
}

std::string ReplaceFailureText(const std::filesystem::path& path, const std::error_code& code) {
    const bool held = code == std::errc::permission_denied || code == std::errc::device_or_resource_busy;
    return fmt::format("rename {}: {}{}", Utf8Of(path), SystemErrorText(code),
                       held ? " (is it open in another program?)" : "");
}

Result<void> WriteFileAtomically(const std::filesystem::path& path, std::string_view text) {
    RemoveStaleTemporaries(path);
    const auto temporary = TemporaryPathBeside(path);
    if (auto written = WriteSyncedFile(temporary, text, path); !written) return written;
    if (const std::error_code code = ReplaceFile(temporary, path); code) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return fail(ErrorKind::IO, "{}", ReplaceFailureText(path, code));
    }
    return SyncFolder(path.parent_path());
}

std::string SystemErrorText(const std::error_code& code) {
    std::string text = code.message();
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Result<std::string> ReadTextFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return fail(ErrorKind::IO, "read {}: is a directory", Utf8Of(path));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail(ErrorKind::IO, "open {}: {}", Utf8Of(path),
                    SystemErrorText(std::error_code(errno, std::generic_category())));
    }
    // Read in place as far as the size is known; the loop takes whatever else there is (a pipe, a file
    // that grew meanwhile).
    std::error_code size_ec;
    const std::uintmax_t expected = std::filesystem::file_size(path, size_ec);
    std::string content;
    if (!size_ec) {
        content.reserve(static_cast<std::size_t>(expected));
        PreferHugePages(content.data(), content.capacity());
        content.resize(static_cast<std::size_t>(expected));
    }
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(in.gcount()));
    char chunk[1 << 16];
    while (in && (in.read(chunk, sizeof chunk), in.gcount() > 0))
        content.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        return fail(ErrorKind::IO, "read {}: {}", Utf8Of(path),
                    SystemErrorText(std::error_code(errno, std::generic_category())));
    }
    return content;
}

}  // namespace kodrun

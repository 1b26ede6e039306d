/*
 * Reads whole files into memory and replaces whole files by way of a temporary. A write keeps a
 * fixed order: old temporaries are cleared, the text goes to a randomly named file in the target's
 * folder, that file is synced and renamed over the target, then the folder is synced. A failure
 * before the rename leaves the target as it was. System messages pass through SystemErrorText,
 * which puts them in lower case to fit inside a longer message.
 */
#include "common/file_io.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "common/disk_sync.hpp"

namespace kodrun {
namespace {

std::string ErrnoText() {
    const int reason = errno;
    return reason != 0 ? SystemErrorText(std::error_code(reason, std::generic_category())) : "write failed";
}

std::string TemporaryPrefix(const std::filesystem::path& path) {
    return "." + path.filename().string() + ".tmp";
}

// A name beside the target that no other writer picks.
std::filesystem::path TemporaryPath(const std::filesystem::path& path) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    return path.parent_path() / (TemporaryPrefix(path) + std::to_string(random()));
}

// Temporaries of this file that a crashed earlier write left behind. Writes of one file never overlap
// (generations run one at a time), so every such temporary is stale.
void RemoveStaleTemporaries(const std::filesystem::path& path) {
    const std::string prefix = TemporaryPrefix(path);
    std::error_code code;
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    // A folder that cannot be opened yields the end iterator, so the loop does nothing and the
    // write itself reports the trouble.
    for (const auto& entry : std::filesystem::directory_iterator(folder, code)) {
        const std::string name = entry.path().filename().string();
        // At least one digit must follow the prefix, and nothing else: for "a.json",
        // ".a.json.tmp42" is removed while ".a.json.tmp" and ".a.json.tmp4x" stay.
        if (name.size() <= prefix.size() || !name.starts_with(prefix)) continue;
        if (name.find_first_not_of("0123456789", prefix.size()) != std::string::npos) continue;
        std::error_code ignored;
        std::filesystem::remove(entry.path(), ignored);
    }
}

}  // namespace

Result<void> WriteFileAtomically(const std::filesystem::path& path, std::string_view text) {
    RemoveStaleTemporaries(path);
    const auto temporary = TemporaryPath(path);
    // Library calls do not clear errno on success, so an older failure could otherwise be reported
    // as this one's reason.
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return fail(ErrorKind::IO, "open {}: {}", path.string(), ErrnoText());
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes what is still buffered, so the stream is tested only afterwards; a full disk
    // may show up no earlier.
    out.close();
    std::error_code code;
    if (!out) {
        // Taken before the removal, which may change errno.
        const std::string reason = ErrnoText();
        std::filesystem::remove(temporary, code);
        return fail(ErrorKind::IO, "write {}: {}", path.string(), reason);
    }
    // The data must be on the disk before the new name points at it, or a crash can leave an empty file.
    if (auto synced = SyncFile(temporary); !synced) {
        std::filesystem::remove(temporary, code);
        return fail(synced.error());
    }
    std::filesystem::rename(temporary, path, code);
    if (code) {
        // A separate code, because the removal would overwrite the rename's reason that the
        // message still needs.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return fail(ErrorKind::IO, "rename {}: {}", path.string(), SystemErrorText(code));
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
        return fail(ErrorKind::IO, "read {}: is a directory", path.string());
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail(ErrorKind::IO, "open {}: {}", path.string(),
                    SystemErrorText(std::error_code(errno, std::generic_category())));
    }
    // An empty file sets the fail bit on this stream, not on `in`, so it is returned as an empty
    // text and not as an error.
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        return fail(ErrorKind::IO, "read {}: {}", path.string(),
                    SystemErrorText(std::error_code(errno, std::generic_category())));
    }
    return content.str();
}

}  // namespace kodrun

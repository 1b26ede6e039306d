/*
 * Lists one folder level, with files and sub-folders told apart by a single shared helper, and
 * derives catalogue keys from file names.
 */
#include "catalogue/folder_scan.hpp"

#include <algorithm>
#include <system_error>

#include "common/file_io.hpp"
#include "common/utf8_path.hpp"

namespace kodrun::catalogue {

std::string KeyFromFileName(const std::string& file_name) {
    const auto dot = file_name.rfind('.');
    return dot == std::string::npos ? file_name : file_name.substr(0, dot);
}

namespace {

enum class EntryKind { Files, Folders };

// Entry names of one kind, in ascending byte order; links count as what they point to.
Result<std::vector<std::string>> ListNames(const std::filesystem::path& folder, EntryKind kind) {
    namespace fs = std::filesystem;
    const auto listing_error = [&](const std::error_code& code) {
        return fail(ErrorKind::IO, "open {}: {}", Utf8Of(folder), SystemErrorText(code));
    };
    std::error_code code;
    fs::directory_iterator entry(folder, code);
    if (code) return listing_error(code);
    std::vector<std::string> names;
    // A failed increment sets the iterator to the end, so the loop stops and the check after it
    // reports the error.
    for (; entry != fs::directory_iterator(); entry.increment(code)) {
        if (code) return listing_error(code);
        std::error_code type_code;
        // Follows links. A dangling link or an unreadable type yields false, so such an entry is
        // listed among the files.
        bool is_folder = entry->is_directory(type_code);
        if (is_folder == (kind == EntryKind::Folders)) names.push_back(Utf8Of(entry->path().filename()));
    }
    if (code) return listing_error(code);
    // Directory iteration has no defined order; sorting makes it repeatable which of two files
    // with the same key is read last.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

Result<std::vector<std::string>> ListFileNames(const std::filesystem::path& folder) {
    return ListNames(folder, EntryKind::Files);
}

Result<std::vector<std::string>> ListFolderNames(const std::filesystem::path& folder) {
    return ListNames(folder, EntryKind::Folders);
}

}  // namespace kodrun::catalogue

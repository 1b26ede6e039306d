#include "catalogue/folder_scan.hpp"

#include <algorithm>
#include <system_error>

#include "common/file_io.hpp"

namespace kodrun::catalogue {

std::string KeyFromFileName(const std::string& file_name) {
    const auto dot = file_name.rfind('.');
    return dot == std::string::npos ? file_name : file_name.substr(0, dot);
}

Result<std::vector<std::string>> ListFileNames(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const auto listing_error = [&](const std::error_code& code) {
        return fail("open {}: {}", folder.string(), SystemErrorText(code));
    };
    std::error_code code;
    fs::directory_iterator entry(folder, code);
    if (code) return listing_error(code);
    std::vector<std::string> names;
    for (; entry != fs::directory_iterator(); entry.increment(code)) {
        if (code) return listing_error(code);
        // Follows links: a link to a folder is a folder too.
        std::error_code type_code;
        if (entry->is_directory(type_code)) continue;
        names.push_back(entry->path().filename().string());
    }
    if (code) return listing_error(code);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kodrun::catalogue

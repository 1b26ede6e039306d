#include "common/file_io.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kodrun {

std::string SystemErrorText(const std::error_code& code) {
    std::string text = code.message();
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Result<std::string> ReadTextFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return fail("read {}: is a directory", path.string());
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail("open {}: {}", path.string(), SystemErrorText(std::error_code(errno, std::generic_category())));
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        return fail("read {}: {}", path.string(), SystemErrorText(std::error_code(errno, std::generic_category())));
    }
    return content.str();
}

}  // namespace kodrun

/*
 * Finds the last non-empty line by reading blocks from the end of the file, collecting its bytes
 * in reverse and turning them round at the end.
 */
#include "target/last_line.hpp"

#include "common/utf8_path.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace kodrun::target {
namespace {

bool IsBreak(char c) {
    return c == '\n' || c == '\r';
}

}  // namespace

Result<std::string> ReadLastLineBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return fail(ErrorKind::IO, "open {}: {}", Utf8Of(path), std::strerror(errno));
    std::streamoff position = file.tellg();

    // Backwards in blocks: the breaks at the end are skipped, then bytes are taken until the next break.
    std::string reversed;
    // Kept across blocks, so a line may span several. For "ab\ncd\r\n" both end breaks are
    // skipped, "dc" is collected and the next break returns "cd".
    bool in_line = false;
    std::array<char, 4096> block{};
    while (position > 0) {
        // A file of 5000 bytes is read as bytes 904 to 4999, then 0 to 903.
        const std::streamoff size = std::min<std::streamoff>(position, block.size());
        position -= size;
        file.seekg(position);
        if (!file.read(block.data(), size))
            return fail(ErrorKind::IO, "read {}: {}", Utf8Of(path), std::strerror(errno));
        for (std::streamoff at = size; at-- > 0;) {
            const char c = block[static_cast<size_t>(at)];
            if (IsBreak(c)) {
                if (in_line) {
                    std::reverse(reversed.begin(), reversed.end());
                    return reversed;
                }
                continue;
            }
            in_line = true;
            reversed += c;
        }
    }
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

}  // namespace kodrun::target

/*
 * Reads the last line of a text file and appends text to it. Each call opens the file anew, so
 * nothing is remembered between calls.
 */
#include "kodrunx-codesys-sim/watch_file_io.hpp"

#include <fstream>
#include <iterator>

namespace kodrun::codesyssim {
namespace {

bool EndsWithLineFeed(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // A missing or empty file counts as ended, so the first append to it starts without a blank
    // line.
    if (!in || in.tellg() <= 0) return true;
    in.seekg(-1, std::ios::end);
    return in.get() == '\n';
}

}  // namespace

std::string LastLine(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // No break found means the text is a single line, or empty.
    const auto start = text.find_last_of("\r\n");
    return start == std::string::npos ? text : text.substr(start + 1);
}

bool AppendText(const std::filesystem::path& path, std::string_view text, bool fresh_line) {
    const bool break_first = fresh_line && !EndsWithLineFeed(path);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (break_first) out << '\n';
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace kodrun::codesyssim

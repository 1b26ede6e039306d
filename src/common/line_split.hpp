#pragma once
// Taking lines off the front of what a child has written so far.
#include <optional>
#include <string>

namespace kodrun {

// The first whole line without its break ("\n" or "\r\n"), taken off `buffer`; once the writer has ended,
// also the last line without a break. Nothing when no line is complete yet, or when nothing is left.
inline std::optional<std::string> TakeLine(std::string& buffer, bool ended) {
    const size_t end = buffer.find('\n');
    if (end == std::string::npos && !(ended && !buffer.empty())) return std::nullopt;
    std::string line = buffer.substr(0, end);
    buffer.erase(0, end == std::string::npos ? buffer.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace kodrun

#pragma once
// What a child process writes, cut into lines for its log. Shared by the platform files, which differ
// only in how they read a block.
#include <cstddef>
#include <optional>
#include <string>

#include "common/line_split.hpp"

namespace kodrun::target {

class OutputLines {
  public:
    // The next line without its line break, read through `read(buffer, size)`, which returns the bytes
    // read, 0 at the end and below 0 on a failure (also taken as the end). A line without end is handed
    // on in pieces rather than held whole.
    template <typename Read>
    std::optional<std::string> Next(Read&& read) {
        for (;;) {
            if (auto line = TakeLine(buffer_, false)) return line;
            if (buffer_.size() >= kLongestLine) {
                std::string piece = buffer_.substr(0, kLongestLine);
                buffer_.erase(0, kLongestLine);
                return piece;
            }
            char block[4096];
            const long got = read(block, sizeof block);
            if (got <= 0) return TakeLine(buffer_, true);
            buffer_.append(block, static_cast<size_t>(got));
        }
    }

  private:
    static constexpr size_t kLongestLine = 16 * 1024;
    std::string buffer_;
};

}  // namespace kodrun::target

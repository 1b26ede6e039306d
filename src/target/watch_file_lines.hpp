#pragma once
// The watch file line by line from a reading point on: only a line ended by its line feed counts, so an
// answer still being written is never read in half, and what came before the point is history that is
// never read again, so the cost does not grow with the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "common/result.hpp"
#include "target/file_stamp.hpp"

namespace kodrun::target {

inline constexpr size_t kDefaultLongestAnswerLine = size_t{16} << 20;

class WatchFileLines {
  public:
    WatchFileLines(std::filesystem::path file, size_t longest_line)
        : file_(std::move(file)), longest_line_(longest_line) {}

    // Takes one complete line (without its line feed and a carriage return before it); true stops the
    // reading right after that line.
    using Take = std::function<Result<bool>(std::string_view line)>;

    // Each complete line after the reading point, in order, moving the point past it. A piece without
    // its line feed stays for the next call; a line, complete or not, longer than the cap is an error.
    // Empty lines are not handed on.
    Result<void> ReadNew(const Take& take);

    // Appends the line and its line feed, starting on a fresh line when the file does not end with one
    // (a torn line of an earlier writer stays a line of its own). The reading point moves to where the
    // append began, so an answer written at once is read and nothing older is. A failed append is cut back
    // to the size before it.
    Result<void> Append(std::string_view line);

    // Moves the reading point to the end: what the file holds now is history.
    Result<void> SkipToEnd();

    Result<FileStamp> Stamp() const;
    const std::filesystem::path& File() const { return file_; }
    std::uint64_t Point() const { return point_; }

  private:
    std::filesystem::path file_;
    size_t longest_line_;
    std::uint64_t point_ = 0;
};

}  // namespace kodrun::target

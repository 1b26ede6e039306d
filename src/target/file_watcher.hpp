#pragma once
// Change detection on the watch file: only size and modification time are compared, and only the last
// line is read after a change, so a long history costs nothing.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/result.hpp"

namespace kodrun::target {

inline constexpr const char* kNoRespond = "no respond from codesys";

struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    bool operator==(const FileStamp&) const = default;
};

class FileWatcher {
  public:
    // Sleeps up to the given time between two looks at the file; true ends the wait at once.
    using Pause = std::function<bool(std::chrono::milliseconds)>;

    explicit FileWatcher(std::filesystem::path file) : File(std::move(file)) {}

    // Creates the file, empty, when it does not exist.
    Result<void> Init() const;
    Result<FileStamp> Stamp() const;

    // Waits up to `limit` for the file to differ from `baseline`, then returns its last line and moves
    // `baseline` to the look that showed the change (taken before the line is read, so a line appended
    // meanwhile is a change for the next wait). Fails with "no respond from codesys" after the limit and
    // with `stopped_error` when the pause says stop.
    Result<std::string> WatchReturnLastLine(FileStamp& baseline, std::chrono::milliseconds limit,
                                            const Pause& pause, const Error& stopped_error) const;

    std::filesystem::path File;
};

}  // namespace kodrun::target

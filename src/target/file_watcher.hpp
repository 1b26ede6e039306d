#pragma once
// Change detection on the watch file: only size and modification time are compared; the content is read
// only after a change.
#include <chrono>
#include <filesystem>
#include <functional>

#include "common/result.hpp"
#include "target/file_stamp.hpp"

namespace kodrun::target {

inline constexpr const char* kNoRespond = "no respond from codesys";

class FileWatcher {
  public:
    // Sleeps up to the given time between two looks at the file; true ends the wait at once.
    using Pause = std::function<bool(std::chrono::milliseconds)>;

    enum class Seen { Changed, TimedOut, Stopped };

    explicit FileWatcher(std::filesystem::path file) : File(std::move(file)) {}

    // Creates the file, empty, when it does not exist; a link in its place is refused.
    Result<void> Init() const;
    Result<FileStamp> Stamp() const;

    // Waits up to `limit` for the file to differ from `baseline`, which then moves to the look that showed
    // the change. Stopped when the pause says stop and the file has not changed meanwhile.
    Result<Seen> WaitForChange(FileStamp& baseline, std::chrono::milliseconds limit,
                               const Pause& pause) const;

    std::filesystem::path File;
};

}  // namespace kodrun::target

#pragma once
// The files of one generation, all or none: each is written under a temporary name beside its target,
// and only Commit puts them in place. A generation that fails before its commit, or whose commit fails,
// leaves every earlier file as it was and no temporary behind.
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace kodrun {

class StagedFiles {
  public:
    StagedFiles() = default;
    // Whatever was not committed is removed.
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Writes the text beside the target and syncs it to the disk; the target itself is untouched.
    // Safe from several threads. A target staged twice keeps the later text.
    Result<void> Stage(const std::filesystem::path& target, std::string_view text);

    // Puts every staged file in place, in the order staged. When one cannot be replaced, the files
    // already replaced get their earlier content back and the error names the file that failed.
    Result<void> Commit();

    // Removes every staged temporary; nothing is put in place.
    void Discard();

    std::vector<std::filesystem::path> Targets() const;

  private:
    struct Entry {
        std::filesystem::path target;
        std::filesystem::path temporary;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace kodrun

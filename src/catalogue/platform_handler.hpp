#pragma once
// The platform list, read once at start-up from the platform file.
#include <filesystem>
#include <optional>

#include "catalogue/platforms.hpp"
#include "common/progress.hpp"
#include "common/result.hpp"

namespace kodrun::catalogue {

class PlatformHandler {
  public:
    PlatformHandler(std::filesystem::path platform_file, Progress& progress);

    // Reads the platform file; on failure the list stays as it was.
    Result<void> Init();

    // Absent until the file has loaded, so clients can tell a missing file from an empty list.
    const std::optional<Platforms>& GetPlatforms() const { return platforms_; }
    const std::filesystem::path& PlatformFile() const { return platform_file_; }

  private:
    std::filesystem::path platform_file_;
    Progress& progress_;
    std::optional<Platforms> platforms_;
};

}  // namespace kodrun::catalogue

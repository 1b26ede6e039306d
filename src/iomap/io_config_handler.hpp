#pragma once
// Finding the IO mapping document of an application in the project's configuration folder.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/progress.hpp"
#include "common/result.hpp"
#include "iomap/io_config.hpp"

namespace kodrun::iomap {

// The regular files whose extension is exactly ".yaml", at any depth, depth first with the entries of
// each folder in ascending byte order; or the error of the walk. Symbolic links below the folder are
// neither followed nor listed.
Result<std::vector<std::filesystem::path>> FindAllYAMLFile(const std::filesystem::path& folder);

struct IOConfigHandler {
    std::filesystem::path Dir;
    // Application name to its document.
    std::map<std::string, iomap::IOMapping> IOMapping;

    // Reads every document of Dir anew; a document counts for the platform when its general.type is
    // "IOMapping" and its platform list is absent or names the platform exactly. A later file for the
    // same application replaces an earlier one.
    Result<void> ReadIOConfigs(const std::string& application, const std::string& platform,
                               Progress& progress);
};

}  // namespace kodrun::iomap

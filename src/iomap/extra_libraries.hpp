#pragma once
// The libraries an IO mapping project references besides the devices' own: one file each in the
// extra-library folder.
#include <filesystem>
#include <string>

#include "common/progress.hpp"
#include "iomap/io_config.hpp"

namespace kodrun::iomap {

// The libraries of the folder valid for the platform, under their names. A missing folder gives an
// empty set; a file that does not read ends the walk with the libraries read before it. Both are
// logged, neither stops the generation.
Libraries ReadExtraLibraries(const std::filesystem::path& folder, const std::string& platform,
                             Progress& progress);

}  // namespace kodrun::iomap

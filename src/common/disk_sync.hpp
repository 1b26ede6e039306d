#pragma once
// Makes a written file survive a crash or power loss: its data, and the folder entry that names it.
#include <filesystem>

#include "common/result.hpp"

namespace kodrun {

// Flushes the file's data to the disk.
Result<void> SyncFile(const std::filesystem::path& file);
// Flushes the folder's entries (a rename into it), where the platform can; otherwise nothing.
Result<void> SyncFolder(const std::filesystem::path& folder);

}  // namespace kodrun

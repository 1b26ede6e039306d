#pragma once
// The declarations of the remote-IO libraries, read once per library version and run.
#include <filesystem>
#include <string>

#include "common/result.hpp"
#include "iomap/io_config.hpp"
#include "iomap/program_model.hpp"

namespace kodrun::iomap {

// The cached declaration of the POU for the device's library version; on a miss every declaration file
// below the device's declaration folder (nested folders too) is read into the cache first.
Result<const Declaration*> GetDeclaration(Declarations& cache, const std::string& pou_name,
                                          const IODevice& device, const std::filesystem::path& rio_libs_dir);

// The cached declaration, or null when either key is absent or empty or nothing is cached.
const Declaration* LookUpDeclaration(const Declarations& cache, const std::optional<std::string>& pou_name,
                                     const std::optional<std::string>& version);

}  // namespace kodrun::iomap

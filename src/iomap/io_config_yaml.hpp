#pragma once
// Reading the declaration and extra-library files by the records' field tables (the IO mapping
// documents are read where they are looked for). Keys not listed are ignored; a value of the wrong kind
// is an error naming key, line and file.
#include <filesystem>

#include "common/result.hpp"
#include "iomap/io_config.hpp"

namespace kodrun::iomap {

Result<Declaration> ReadDeclaration(const std::filesystem::path& path);
Result<Library> ReadLibrary(const std::filesystem::path& path);

}  // namespace kodrun::iomap

#pragma once
// Reading the three IO mapping file formats from YAML by the records' field tables. Keys not listed are
// ignored; a value of the wrong kind throws yaml::DecodeError naming key and line.
#include <filesystem>

#include <yaml-cpp/yaml.h>

#include "common/result.hpp"
#include "iomap/io_config.hpp"

namespace kodrun::iomap {

// Fills the document field by field and its devices one by one, so what was read before a faulty value
// stays in it.
void DecodeIOMappingInto(const YAML::Node& root, IOMapping& document);

Result<Declaration> ReadDeclaration(const std::filesystem::path& path);
Result<Library> ReadLibrary(const std::filesystem::path& path);

}  // namespace kodrun::iomap

#pragma once
// Decoding the three IO mapping file formats from YAML. Keys not listed are ignored; a value of the
// wrong kind throws yaml::DecodeError naming key and line.
#include <filesystem>

#include <yaml-cpp/yaml.h>

#include "common/result.hpp"
#include "iomap/io_config.hpp"

namespace kodrun::iomap {

// Fills the document field by field, so what was read before a faulty value stays in it.
void DecodeIOMappingInto(const YAML::Node& root, IOMapping& document);
Declaration DecodeDeclaration(const YAML::Node& root);
Library DecodeLibrary(const YAML::Node& root);

Result<Declaration> ReadDeclaration(const std::filesystem::path& path);
Result<Library> ReadLibrary(const std::filesystem::path& path);

}  // namespace kodrun::iomap

#pragma once
// Reading the declaration view of a library declaration file, or a program declaration file of the
// same format. Keys not named by the view are ignored.
#include <filesystem>

#include "common/result.hpp"
#include "stcode/declaration.hpp"

namespace kodrun::stcode {

// The read error as it is, or a decode error as "'%v' in file '%v'".
Result<Declaration> ReadDeclarationFile(const std::filesystem::path& path);

// Decoder for yaml::ReadYamlFile; throws yaml::DecodeError naming key and line.
Declaration DecodeDeclaration(const YAML::Node& root);

}  // namespace kodrun::stcode

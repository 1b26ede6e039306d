/*
 * Turns the YAML of a declaration file into a Declaration through the field tables, with a reader
 * of its own for the global structure.
 */
#include "stcode/declaration_file.hpp"

#include "common/yaml_fields.hpp"

namespace kodrun::stcode {

void ReadGlobalStruct(const YAML::Node& node, General& general) {
    const YAML::Node global = yaml::Child(node, "globalStruct");
    // A missing or null key leaves the optional untouched and must return before the mapping
    // check.
    if (!global.IsDefined() || global.IsNull()) return;
    yaml::RequireMap(global, "the global structure");
    yaml::ReadValue(global, "globalStruct", general.GlobalStruct);
}

Declaration DecodeDeclaration(const YAML::Node& root) {
    return yaml::DecodeRecord<Declaration>(root);
}

Result<Declaration> ReadDeclarationFile(const std::filesystem::path& path) {
    return yaml::ReadYamlFile<Declaration>(path, DecodeDeclaration);
}

}  // namespace kodrun::stcode

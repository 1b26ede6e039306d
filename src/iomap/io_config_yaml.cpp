#include "iomap/io_config_yaml.hpp"

#include "common/yaml_fields.hpp"

namespace kodrun::iomap {

Result<Declaration> ReadDeclaration(const std::filesystem::path& path) {
    return yaml::ReadYamlFile<Declaration>(path, yaml::DecodeRecord<Declaration>);
}

Result<Library> ReadLibrary(const std::filesystem::path& path) {
    return yaml::ReadYamlFile<Library>(path, yaml::DecodeRecord<Library>);
}

}  // namespace kodrun::iomap

/*
 * Finds a platform's protocols by name and converts them from YAML and to JSON. Single tasks and
 * protocols go through the field tables, whereas the platform record is just a map and is handled
 * directly.
 */
#include "catalogue/protocols.hpp"

#include "common/json_fields.hpp"
#include "common/yaml_fields.hpp"

namespace kodrun::catalogue {

Result<ProtocolItem> PlatformProtocols::GetProtocol(const std::string& name) const {
    const auto found = Items.find(name);
    if (found == Items.end()) return fail(ErrorKind::NotFound, "no protocol found for '{}'", name);
    // The caller gets a copy and can change it without altering the map.
    return found->second;
}

Task DecodeTask(const YAML::Node& node) {
    return yaml::DecodeRecord<Task>(node);
}

ProtocolItem DecodeProtocolItem(const YAML::Node& node) {
    return yaml::DecodeRecord<ProtocolItem>(node);
}

PlatformProtocols DecodePlatformProtocols(const YAML::Node& node) {
    PlatformProtocols protocols;
    // In the YAML the map sits under "protocols"; to_json writes it without that outer key.
    yaml::ReadValue(node, "protocols", protocols.Items);
    return protocols;
}

void to_json(nlohmann::ordered_json& j, const Task& task) {
    j = json_fields::ToJson(task);
}

void to_json(nlohmann::ordered_json& j, const ProtocolItem& item) {
    j = json_fields::ToJson(item);
}

void to_json(nlohmann::ordered_json& j, const PlatformProtocols& protocols) {
    j = json_fields::ToJson(protocols.Items);
}

}  // namespace kodrun::catalogue

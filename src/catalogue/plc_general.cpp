/*
 * Maps the general PLC settings and their nested application and source records from YAML and to
 * ordered JSON, with the key names left to the Fields tables.
 */
#include "catalogue/plc_general.hpp"

#include "common/json_fields.hpp"
#include "common/yaml_fields.hpp"

namespace kodrun::catalogue {

Application DecodeApplication(const YAML::Node& node) {
    return yaml::DecodeRecord<Application>(node);
}

SourceSystem DecodeSourceSystem(const YAML::Node& node) {
    return yaml::DecodeRecord<SourceSystem>(node);
}

PLCGeneral DecodePLCGeneral(const YAML::Node& node) {
    return yaml::DecodeRecord<PLCGeneral>(node);
}

// nlohmann finds these overloads by argument-dependent lookup, so they must stay in the namespace
// of their records.
void to_json(nlohmann::ordered_json& j, const Application& application) {
    j = json_fields::ToJson(application);
}

void to_json(nlohmann::ordered_json& j, const SourceSystem& source) {
    j = json_fields::ToJson(source);
}

void to_json(nlohmann::ordered_json& j, const PLCGeneral& general) {
    j = json_fields::ToJson(general);
}

}  // namespace kodrun::catalogue

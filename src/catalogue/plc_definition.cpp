/*
 * Decodes programs, tasks and definitions from YAML, writes them as ordered JSON, and deep-copies
 * a task so that a definition can own its records.
 */
#include "catalogue/plc_definition.hpp"

#include "common/json_fields.hpp"
#include "common/yaml_fields.hpp"

namespace kodrun::catalogue {

std::shared_ptr<PLCTask> CopyTask(const PLCTask& task) {
    auto copy = std::make_shared<PLCTask>(task);
    // Copying the task copied only the pointers, so its programs are still shared with the source
    // until they are replaced here. Null entries stay null.
    for (auto& program : copy->Programs) {
        if (program) program = std::make_shared<PLCProgram>(*program);
    }
    return copy;
}

PLCProgram DecodePLCProgram(const YAML::Node& node) {
    return yaml::DecodeRecord<PLCProgram>(node);
}

PLCTask DecodePLCTask(const YAML::Node& node) {
    return yaml::DecodeRecord<PLCTask>(node);
}

PLCDefinition DecodePLCDefinition(const YAML::Node& node) {
    return yaml::DecodeRecord<PLCDefinition>(node);
}

void to_json(nlohmann::ordered_json& j, const PLCProgram& program) {
    j = json_fields::ToJson(program);
}

void to_json(nlohmann::ordered_json& j, const PLCTask& task) {
    j = json_fields::ToJson(task);
}

void to_json(nlohmann::ordered_json& j, const PLCDefinition& definition) {
    j = json_fields::ToJson(definition);
}

}  // namespace kodrun::catalogue

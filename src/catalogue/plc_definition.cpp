#include "catalogue/plc_definition.hpp"

#include "catalogue/json_fields.hpp"
#include "common/yaml_read.hpp"

namespace kodrun::catalogue {

namespace {

// A null list entry decodes as an empty record, so no list ever holds an empty reference.
std::shared_ptr<PLCProgram> DecodeProgramReference(const YAML::Node& node) {
    return std::make_shared<PLCProgram>(DecodePLCProgram(node));
}

std::shared_ptr<PLCTask> DecodeTaskReference(const YAML::Node& node) {
    return std::make_shared<PLCTask>(DecodePLCTask(node));
}

}  // namespace

std::shared_ptr<PLCTask> CopyTask(const PLCTask& task) {
    auto copy = std::make_shared<PLCTask>(task);
    for (auto& program : copy->Programs) {
        if (program) program = std::make_shared<PLCProgram>(*program);
    }
    return copy;
}

PLCProgram DecodePLCProgram(const YAML::Node& node) {
    PLCProgram program;
    yaml::Get(node, "name", program.Name);
    yaml::Get(node, "description", program.Description);
    yaml::Get(node, "language", program.Language);
    return program;
}

PLCTask DecodePLCTask(const YAML::Node& node) {
    PLCTask task;
    yaml::Get(node, "name", task.Name);
    yaml::Get(node, "description", task.Description);
    yaml::Get(node, "priority", task.Priority);
    yaml::Get(node, "cycle", task.Cycle);
    yaml::Get(node, "kindOfTask", task.KindOfTask);
    yaml::GetList<std::shared_ptr<PLCProgram>>(node, "programs", task.Programs, DecodeProgramReference);
    return task;
}

PLCDefinition DecodePLCDefinition(const YAML::Node& node) {
    PLCDefinition definition;
    definition.General = DecodePLCGeneral(yaml::Child(node, "general"));
    yaml::GetList<std::shared_ptr<PLCTask>>(node, "tasks", definition.Tasks, DecodeTaskReference);
    yaml::GetEntries<PLCTaskList>(
        yaml::Child(node, "plcTasks"), "plcTasks", definition.PLCTaskLists, [](const YAML::Node& list) {
            return yaml::DecodeList<std::shared_ptr<PLCTask>>(list, "plcTasks", DecodeTaskReference);
        });
    return definition;
}

void to_json(nlohmann::ordered_json& j, const PLCProgram& program) {
    j = nlohmann::ordered_json::object();
    j["name"] = program.Name;
    j["Description"] = program.Description;
    j["language"] = program.Language;
}

void to_json(nlohmann::ordered_json& j, const PLCTask& task) {
    j = nlohmann::ordered_json::object();
    j["name"] = task.Name;
    j["Description"] = task.Description;
    j["priority"] = task.Priority;
    j["cycle"] = task.Cycle;
    json_field::OmitAbsent(j, "kindOfTask", task.KindOfTask);
    j["programs"] = json_field::List(task.Programs);
}

void to_json(nlohmann::ordered_json& j, const PLCDefinition& definition) {
    j = nlohmann::ordered_json::object();
    j["general"] = definition.General;
    json_field::OmitEmpty(j, "tasks", definition.Tasks);
    json_field::OmitEmpty(j, "plcTasks", definition.PLCTaskLists);
}

}  // namespace kodrun::catalogue

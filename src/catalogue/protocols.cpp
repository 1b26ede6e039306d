#include "catalogue/protocols.hpp"

#include "catalogue/json_fields.hpp"
#include "common/yaml_read.hpp"

namespace kodrun::catalogue {

Result<ProtocolItem> PlatformProtocols::GetProtocol(const std::string& name) const {
    const auto found = Items.find(name);
    if (found == Items.end()) return fail("no protocol found for '{}'", name);
    return found->second;
}

Task DecodeTask(const YAML::Node& node) {
    Task task;
    yaml::Get(node, "name", task.Name);
    yaml::Get(node, "priority", task.Priority);
    yaml::Get(node, "cycle", task.Cycle);
    yaml::Get(node, "kindOfTask", task.KindOfTask);
    return task;
}

ProtocolItem DecodeProtocolItem(const YAML::Node& node) {
    ProtocolItem item;
    yaml::Get(node, "programTemplate", item.ProgramTemplate);
    yaml::Get(node, "description", item.Description);
    yaml::Get(node, "port", item.Port);
    yaml::GetRecord<Task>(node, "task", item.Task, DecodeTask);
    return item;
}

PlatformProtocols DecodePlatformProtocols(const YAML::Node& node) {
    PlatformProtocols protocols;
    yaml::GetEntries<ProtocolItem>(node, "protocols", protocols.Items, DecodeProtocolItem);
    return protocols;
}

void to_json(nlohmann::ordered_json& j, const Task& task) {
    j = nlohmann::ordered_json::object();
    j["name"] = task.Name;
    j["priority"] = task.Priority;
    j["cycle"] = task.Cycle;
    json_field::OmitAbsent(j, "kindOfTask", task.KindOfTask);
}

void to_json(nlohmann::ordered_json& j, const ProtocolItem& item) {
    j = nlohmann::ordered_json::object();
    json_field::OmitAbsent(j, "programTemplate", item.ProgramTemplate);
    json_field::OmitEmpty(j, "description", item.Description);
    json_field::OmitZero(j, "port", item.Port);
    json_field::OmitAbsent(j, "task", item.Task);
}

void to_json(nlohmann::ordered_json& j, const PlatformProtocols& protocols) {
    j = json_field::Map(protocols.Items);
}

}  // namespace kodrun::catalogue

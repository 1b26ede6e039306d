#pragma once
// The task layout of a platform, and per generation the definition of the PLC being generated.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "catalogue/plc_general.hpp"
#include "common/field_table.hpp"

namespace YAML {
class Node;
}

namespace kodrun::catalogue {

struct PLCProgram {
    std::string Name;
    std::string Description;
    std::string Language;
};

struct PLCTask {
    std::string Name;
    std::string Description;
    int Priority = 0;
    // A number with a unit, such as "10ms".
    std::string Cycle;
    std::optional<std::string> KindOfTask;
    // In call order.
    std::vector<std::shared_ptr<PLCProgram>> Programs;
};

// Held by reference so that one task record can stand in `Tasks` and in several application lists.
using PLCTaskList = std::vector<std::shared_ptr<PLCTask>>;

struct PLCDefinition {
    PLCGeneral General;
    PLCTaskList Tasks;
    // Application name to that application's own task list.
    std::map<std::string, PLCTaskList> PLCTaskLists;
};

// The file keys are lower case; JSON writes "Description" with a capital.
constexpr auto Fields(fields::For<PLCProgram>) {
    return std::make_tuple(fields::Always("name", &PLCProgram::Name),
                           fields::Always("description", &PLCProgram::Description).InJson("Description"),
                           fields::Always("language", &PLCProgram::Language));
}

constexpr auto Fields(fields::For<PLCTask>) {
    return std::make_tuple(fields::Always("name", &PLCTask::Name),
                           fields::Always("description", &PLCTask::Description).InJson("Description"),
                           fields::Always("priority", &PLCTask::Priority),
                           fields::Always("cycle", &PLCTask::Cycle),
                           fields::OmitEmpty("kindOfTask", &PLCTask::KindOfTask),
                           fields::Always("programs", &PLCTask::Programs));
}

constexpr auto Fields(fields::For<PLCDefinition>) {
    return std::make_tuple(fields::Always("general", &PLCDefinition::General),
                           fields::OmitEmpty("tasks", &PLCDefinition::Tasks),
                           fields::OmitEmpty("plcTasks", &PLCDefinition::PLCTaskLists));
}

// A task record of its own, programs included, for a definition that must not share with its source.
std::shared_ptr<PLCTask> CopyTask(const PLCTask& task);

PLCProgram DecodePLCProgram(const YAML::Node& node);
PLCTask DecodePLCTask(const YAML::Node& node);
PLCDefinition DecodePLCDefinition(const YAML::Node& node);

void to_json(nlohmann::ordered_json& j, const PLCProgram& program);
void to_json(nlohmann::ordered_json& j, const PLCTask& task);
void to_json(nlohmann::ordered_json& j, const PLCDefinition& definition);

}  // namespace kodrun::catalogue

#pragma once
// The task layout of a platform, and per generation the definition of the PLC being generated.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "catalogue/plc_general.hpp"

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

// A task record of its own, programs included, for a definition that must not share with its source.
std::shared_ptr<PLCTask> CopyTask(const PLCTask& task);

PLCProgram DecodePLCProgram(const YAML::Node& node);
PLCTask DecodePLCTask(const YAML::Node& node);
PLCDefinition DecodePLCDefinition(const YAML::Node& node);

void to_json(nlohmann::ordered_json& j, const PLCProgram& program);
void to_json(nlohmann::ordered_json& j, const PLCTask& task);
void to_json(nlohmann::ordered_json& j, const PLCDefinition& definition);

}  // namespace kodrun::catalogue

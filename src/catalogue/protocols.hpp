#pragma once
// The communication protocols of a platform and the task each protocol's program runs in.
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "common/field_table.hpp"
#include "common/result.hpp"

namespace YAML {
class Node;
}

namespace kodrun::catalogue {

struct Task {
    std::string Name;
    int Priority = 0;
    std::string Cycle;
    std::optional<std::string> KindOfTask;
};

struct ProtocolItem {
    // Template the protocol's program is generated from.
    std::optional<std::string> ProgramTemplate;
    std::string Description;
    int Port = 0;
    std::optional<catalogue::Task> Task;
};

// The protocol file of one platform, keyed by protocol name: the file and its JSON are the mapping itself.
struct PlatformProtocols {
    std::map<std::string, ProtocolItem> Items;

    // Exact match on the name.
    Result<ProtocolItem> GetProtocol(const std::string& name) const;
};

constexpr auto Fields(fields::For<Task>) {
    return std::make_tuple(fields::Always("name", &Task::Name), fields::Always("priority", &Task::Priority),
                           fields::Always("cycle", &Task::Cycle),
                           fields::OmitEmpty("kindOfTask", &Task::KindOfTask));
}

constexpr auto Fields(fields::For<ProtocolItem>) {
    return std::make_tuple(fields::OmitEmpty("programTemplate", &ProtocolItem::ProgramTemplate),
                           fields::OmitEmpty("description", &ProtocolItem::Description),
                           fields::OmitEmpty("port", &ProtocolItem::Port),
                           fields::OmitEmpty("task", &ProtocolItem::Task));
}

Task DecodeTask(const YAML::Node& node);
ProtocolItem DecodeProtocolItem(const YAML::Node& node);
PlatformProtocols DecodePlatformProtocols(const YAML::Node& node);

void to_json(nlohmann::ordered_json& j, const Task& task);
void to_json(nlohmann::ordered_json& j, const ProtocolItem& item);
void to_json(nlohmann::ordered_json& j, const PlatformProtocols& protocols);

}  // namespace kodrun::catalogue

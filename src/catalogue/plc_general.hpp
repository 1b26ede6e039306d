#pragma once
// The general settings of one PLC: the body of a generation request and the `general` section of a
// definition file.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace YAML {
class Node;
}

namespace kodrun::catalogue {

struct Application {
    std::string Name;
    // Put in front of Name to form the plant-database path of the application's objects.
    std::string Delimiter;
};

struct SourceSystem {
    std::string ApiType;
    // Empty selects the source-system reader's default endpoint.
    std::string Endpoint;
};

struct PLCGeneral {
    std::string Platform;
    std::string Name;
    std::vector<Application> Applications;
    std::string Description;
    std::string IP;
    std::string Subnet;
    std::string Gateway;
    int Port = 0;
    std::string PLCType;
    std::string Protocol;
    std::string LibraryName;
    std::string LibraryVendor;
    std::string LibraryVersion;
    SourceSystem Source;
};

Application DecodeApplication(const YAML::Node& node);
SourceSystem DecodeSourceSystem(const YAML::Node& node);
PLCGeneral DecodePLCGeneral(const YAML::Node& node);

void to_json(nlohmann::ordered_json& j, const Application& application);
void to_json(nlohmann::ordered_json& j, const SourceSystem& source);
void to_json(nlohmann::ordered_json& j, const PLCGeneral& general);

}  // namespace kodrun::catalogue

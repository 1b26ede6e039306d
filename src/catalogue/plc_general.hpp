#pragma once
// The general settings of one PLC: the body of a generation request and the `general` section of a
// definition file.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/field_table.hpp"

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
    // A plant value that does not fit its declared type fails the generation instead of being a warning.
    bool StrictValues = false;
};

constexpr auto Fields(fields::For<Application>) {
    return std::make_tuple(fields::OmitEmpty("name", &Application::Name),
                           fields::OmitEmpty("delimiter", &Application::Delimiter));
}

constexpr auto Fields(fields::For<SourceSystem>) {
    return std::make_tuple(fields::Always("apiType", &SourceSystem::ApiType),
                           fields::Always("endpoint", &SourceSystem::Endpoint));
}

// Required: what a generation request must fill.
constexpr auto Fields(fields::For<PLCGeneral>) {
    using G = PLCGeneral;
    return std::make_tuple(
        fields::Always("platform", &G::Platform).Required(), fields::Always("name", &G::Name).Required(),
        fields::OmitEmpty("applications", &G::Applications),
        // The one key of the record written with a capital.
        fields::Always("description", &G::Description).InJson("Description"),
        fields::Always("ip", &G::IP).Named("IP").Required(), fields::Always("subnet", &G::Subnet).Required(),
        fields::Always("gateway", &G::Gateway).Required(), fields::Always("port", &G::Port).Required(),
        fields::Always("plcType", &G::PLCType).Named("PLCType").Required(),
        fields::Always("protocol", &G::Protocol).Required(), fields::Always("libraryName", &G::LibraryName),
        fields::Always("libraryVendor", &G::LibraryVendor),
        fields::Always("libraryVersion", &G::LibraryVersion).Required(), fields::Always("source", &G::Source),
        fields::OmitEmpty("strictValues", &G::StrictValues));
}

Application DecodeApplication(const YAML::Node& node);
SourceSystem DecodeSourceSystem(const YAML::Node& node);
PLCGeneral DecodePLCGeneral(const YAML::Node& node);

void to_json(nlohmann::ordered_json& j, const Application& application);
void to_json(nlohmann::ordered_json& j, const SourceSystem& source);
void to_json(nlohmann::ordered_json& j, const PLCGeneral& general);

}  // namespace kodrun::catalogue

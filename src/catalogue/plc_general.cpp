#include "catalogue/plc_general.hpp"

#include "catalogue/json_fields.hpp"
#include "common/yaml_read.hpp"

namespace kodrun::catalogue {

Application DecodeApplication(const YAML::Node& node) {
    Application application;
    yaml::Get(node, "name", application.Name);
    yaml::Get(node, "delimiter", application.Delimiter);
    return application;
}

SourceSystem DecodeSourceSystem(const YAML::Node& node) {
    SourceSystem source;
    yaml::Get(node, "apiType", source.ApiType);
    yaml::Get(node, "endpoint", source.Endpoint);
    return source;
}

PLCGeneral DecodePLCGeneral(const YAML::Node& node) {
    PLCGeneral general;
    yaml::Get(node, "platform", general.Platform);
    yaml::Get(node, "name", general.Name);
    yaml::GetList<Application>(node, "applications", general.Applications, DecodeApplication);
    yaml::Get(node, "description", general.Description);
    yaml::Get(node, "ip", general.IP);
    yaml::Get(node, "subnet", general.Subnet);
    yaml::Get(node, "gateway", general.Gateway);
    yaml::Get(node, "port", general.Port);
    yaml::Get(node, "plcType", general.PLCType);
    yaml::Get(node, "protocol", general.Protocol);
    yaml::Get(node, "libraryName", general.LibraryName);
    yaml::Get(node, "libraryVendor", general.LibraryVendor);
    yaml::Get(node, "libraryVersion", general.LibraryVersion);
    general.Source = DecodeSourceSystem(yaml::Child(node, "source"));
    return general;
}

void to_json(nlohmann::ordered_json& j, const Application& application) {
    j = nlohmann::ordered_json::object();
    json_field::OmitEmpty(j, "name", application.Name);
    json_field::OmitEmpty(j, "delimiter", application.Delimiter);
}

void to_json(nlohmann::ordered_json& j, const SourceSystem& source) {
    j = nlohmann::ordered_json::object();
    j["apiType"] = source.ApiType;
    j["endpoint"] = source.Endpoint;
}

void to_json(nlohmann::ordered_json& j, const PLCGeneral& general) {
    j = nlohmann::ordered_json::object();
    j["platform"] = general.Platform;
    j["name"] = general.Name;
    json_field::OmitEmpty(j, "applications", general.Applications);
    // The one key of the record written with a capital.
    j["Description"] = general.Description;
    j["ip"] = general.IP;
    j["subnet"] = general.Subnet;
    j["gateway"] = general.Gateway;
    j["port"] = general.Port;
    j["plcType"] = general.PLCType;
    j["protocol"] = general.Protocol;
    j["libraryName"] = general.LibraryName;
    j["libraryVendor"] = general.LibraryVendor;
    j["libraryVersion"] = general.LibraryVersion;
    j["source"] = general.Source;
}

}  // namespace kodrun::catalogue

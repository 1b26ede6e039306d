#include "catalogue/plc_type.hpp"

#include "catalogue/json_fields.hpp"
#include "common/yaml_read.hpp"

namespace kodrun::catalogue {

std::string PLC::GetTemplate() const {
    return Template.value_or("");
}
std::string PLC::GetPersistenceMode() const {
    return PersistenceMode.value_or("");
}
std::string PLC::GetDeviceType() const {
    return DeviceType.value_or("");
}
std::string PLC::GetDeviceID() const {
    return DeviceID.value_or("");
}
std::string PLC::GetDeviceVersion() const {
    return DeviceVersion.value_or("");
}

bool PLC::ComparePersistenceMode(const std::string& mode) const {
    return PersistenceMode && *PersistenceMode == mode;
}

Result<std::string> PLC::GetCodesysProfile() const {
    if (!CodesysProfile) return fail("invalid CodesysProfile in plc profile '{}' of CODESYS", Name);
    return *CodesysProfile;
}

Result<std::string> PLC::GetCodesysPath() const {
    if (!CodesysPath) return fail("invalid CodesysPath in plc profile '{}' of CODESYS", Name);
    return *CodesysPath;
}

PLC DecodePLC(const YAML::Node& node) {
    PLC plc;
    yaml::Get(node, "name", plc.Name);
    yaml::Get(node, "vendor", plc.Vendor);
    yaml::Get(node, "template", plc.Template);
    yaml::Get(node, "solutionTemplate", plc.SolutionTemplate);
    yaml::Get(node, "versionVisualStudio", plc.VersionVisualStudio);
    yaml::Get(node, "deviceID", plc.DeviceID);
    yaml::Get(node, "deviceType", plc.DeviceType);
    yaml::Get(node, "deviceVersion", plc.DeviceVersion);
    yaml::Get(node, "codesysPath", plc.CodesysPath);
    yaml::Get(node, "codesysProfile", plc.CodesysProfile);
    yaml::Get(node, "persistenceMode", plc.PersistenceMode);
    yaml::Get(node, "multiApplication", plc.MultiApplication);
    return plc;
}

PLCType DecodePLCType(const YAML::Node& node) {
    PLCType type;
    yaml::GetList<PLC>(node, "plcs", type.PLCs, DecodePLC);
    return type;
}

void to_json(nlohmann::ordered_json& j, const PLC& plc) {
    j = nlohmann::ordered_json::object();
    j["name"] = plc.Name;
    j["vendor"] = plc.Vendor;
    json_field::OrNull(j, "template", plc.Template);
    json_field::OrNull(j, "solutionTemplate", plc.SolutionTemplate);
    json_field::OrNull(j, "versionVisualStudio", plc.VersionVisualStudio);
    json_field::OrNull(j, "deviceID", plc.DeviceID);
    json_field::OrNull(j, "deviceType", plc.DeviceType);
    json_field::OrNull(j, "deviceVersion", plc.DeviceVersion);
    json_field::OrNull(j, "codesysPath", plc.CodesysPath);
    json_field::OrNull(j, "codesysProfile", plc.CodesysProfile);
    json_field::OrNull(j, "persistenceMode", plc.PersistenceMode);
    json_field::OrNull(j, "multiApplication", plc.MultiApplication);
}

void to_json(nlohmann::ordered_json& j, const PLCType& type) {
    j = nlohmann::ordered_json::object();
    j["plcs"] = json_field::List(type.PLCs);
}

}  // namespace kodrun::catalogue

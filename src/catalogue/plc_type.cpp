/*
 * Gives callers plain values for the optional fields of a PLC record and converts the records from
 * YAML and to JSON. Descriptive fields fall back to empty text, while a CODESYS profile or path
 * that is absent is an error naming the PLC. The conversions are driven by the field tables in the
 * header.
 */
#include "catalogue/plc_type.hpp"

#include "common/json_fields.hpp"
#include "common/yaml_fields.hpp"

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
    // An unset mode does not even match an empty argument, although GetPersistenceMode gives ""
    // for it.
    return PersistenceMode && *PersistenceMode == mode;
}

Result<std::string> PLC::GetCodesysProfile() const {
    // Only absence is an error; a profile that is set but empty is returned as it is.
    if (!CodesysProfile)
        return fail(ErrorKind::InvalidInput, "invalid CodesysProfile in plc profile '{}' of CODESYS", Name);
    return *CodesysProfile;
}

Result<std::string> PLC::GetCodesysPath() const {
    if (!CodesysPath)
        return fail(ErrorKind::InvalidInput, "invalid CodesysPath in plc profile '{}' of CODESYS", Name);
    return *CodesysPath;
}

PLC DecodePLC(const YAML::Node& node) {
    return yaml::DecodeRecord<PLC>(node);
}

PLCType DecodePLCType(const YAML::Node& node) {
    return yaml::DecodeRecord<PLCType>(node);
}

void to_json(nlohmann::ordered_json& j, const PLC& plc) {
    j = json_fields::ToJson(plc);
}

void to_json(nlohmann::ordered_json& j, const PLCType& type) {
    j = json_fields::ToJson(type);
}

}  // namespace kodrun::catalogue

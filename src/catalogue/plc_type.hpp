#pragma once
// The PLC types of a platform: what the target generator and the project assembler need to know about
// the controller hardware.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/field_table.hpp"
#include "common/result.hpp"

namespace YAML {
class Node;
}

namespace kodrun::catalogue {

struct PLC {
    std::string Name;
    std::string Vendor;
    // File name of the project template inside the template folder.
    std::optional<std::string> Template;
    std::optional<std::string> SolutionTemplate;
    std::optional<std::string> VersionVisualStudio;
    std::optional<std::string> DeviceID;
    std::optional<std::string> DeviceType;
    std::optional<std::string> DeviceVersion;
    std::optional<std::string> CodesysPath;
    std::optional<std::string> CodesysProfile;
    // "PersistenceList" selects a separate persistent variable list.
    std::optional<std::string> PersistenceMode;
    std::optional<bool> MultiApplication;

    std::string GetTemplate() const;
    std::string GetPersistenceMode() const;
    std::string GetDeviceType() const;
    std::string GetDeviceID() const;
    std::string GetDeviceVersion() const;
    // Byte-for-byte comparison; false when no mode is set.
    bool ComparePersistenceMode(const std::string& mode) const;
    Result<std::string> GetCodesysProfile() const;
    Result<std::string> GetCodesysPath() const;
};

struct PLCType {
    // In file order.
    std::vector<PLC> PLCs;
};

// JSON writes every optional field, as null when absent.
constexpr auto Fields(fields::For<PLC>) {
    return std::make_tuple(fields::Always("name", &PLC::Name), fields::Always("vendor", &PLC::Vendor),
                           fields::Always("template", &PLC::Template),
                           fields::Always("solutionTemplate", &PLC::SolutionTemplate),
                           fields::Always("versionVisualStudio", &PLC::VersionVisualStudio),
                           fields::Always("deviceID", &PLC::DeviceID),
                           fields::Always("deviceType", &PLC::DeviceType),
                           fields::Always("deviceVersion", &PLC::DeviceVersion),
                           fields::Always("codesysPath", &PLC::CodesysPath),
                           fields::Always("codesysProfile", &PLC::CodesysProfile),
                           fields::Always("persistenceMode", &PLC::PersistenceMode),
                           fields::Always("multiApplication", &PLC::MultiApplication));
}

constexpr auto Fields(fields::For<PLCType>) {
    return std::make_tuple(fields::Always("plcs", &PLCType::PLCs));
}

PLC DecodePLC(const YAML::Node& node);
PLCType DecodePLCType(const YAML::Node& node);

void to_json(nlohmann::ordered_json& j, const PLC& plc);
void to_json(nlohmann::ordered_json& j, const PLCType& type);

}  // namespace kodrun::catalogue

/*
 * Reads a Modbus element's offset from YAML, refusing negative values, and decides whether an
 * element applies to a platform.
 */
#include "stcode/modbus_section.hpp"

#include "common/yaml_fields.hpp"

namespace kodrun::stcode {

void ReadModbusOffset(const YAML::Node& node, ModbusElement& element) {
    int64_t offset = 0;
    yaml::Get(node, "offset", offset);
    if (offset < 0) yaml::Throw(yaml::Child(node, "offset"), "offset of '" + element.Name + "' is negative");
    element.Offset = static_cast<uint64_t>(offset);
}

// Without a platform the element applies everywhere; otherwise the names must match exactly,
// including case.
bool ModbusElement::CheckPlatform(const std::string& platform) const {
    return !Platform || *Platform == platform;
}

}  // namespace kodrun::stcode

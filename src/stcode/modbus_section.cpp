#include "stcode/modbus_section.hpp"

#include "common/yaml_read.hpp"

namespace kodrun::stcode {
namespace {

ModbusElement DecodeElement(const YAML::Node& node) {
    yaml::RequireMap(node, "a modbus element");
    ModbusElement element;
    yaml::Get(node, "name", element.Name);
    yaml::Get(node, "type", element.Type);
    const YAML::Node array = yaml::Child(node, "array");
    if (array.IsDefined() && !array.IsNull()) {
        int64_t size = 0;
        yaml::Get(node, "array", size);
        element.Array = size;
    }
    int64_t offset = 0;
    yaml::Get(node, "offset", offset);
    if (offset < 0) yaml::Throw(yaml::Child(node, "offset"), "offset of '" + element.Name + "' is negative");
    element.Offset = static_cast<uint64_t>(offset);
    yaml::Get(node, "platform", element.Platform);
    return element;
}

void GetElements(const YAML::Node& node, const std::string& key, std::optional<ModbusElements>& out) {
    const YAML::Node list = yaml::Child(node, key);
    if (!list.IsDefined() || list.IsNull()) return;
    out = yaml::DecodeList<ModbusElement>(list, key, DecodeElement);
}

}  // namespace

bool ModbusElement::CheckPlatform(const std::string& platform) const {
    return !Platform || *Platform == platform;
}

ModbusSection DecodeModbusSection(const YAML::Node& node) {
    yaml::RequireMap(node, "the modbus section");
    ModbusSection section;
    GetElements(node, "coils", section.Coils);
    GetElements(node, "discrete", section.DiscreteInput);
    GetElements(node, "holdingRegister16", section.HoldingRegister16);
    GetElements(node, "inputRegister16", section.InputRegister16);
    GetElements(node, "holdingRegister32", section.HoldingRegister32);
    GetElements(node, "inputRegister32", section.InputRegister32);
    return section;
}

}  // namespace kodrun::stcode

#pragma once
// The Modbus section of a library declaration file (keys "modbus" and "configurationModbus"): which
// variables of the object type are served in which Modbus data area, and at which offset.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/field_table.hpp"

namespace YAML {
class Node;
}

namespace kodrun::stcode {

struct ModbusElement {
    // The PLC variable; "_" stands for ":" in the DMS path.
    std::string Name;
    // The IEC type ("REAL", "UINT", ...).
    std::string Type;
    // Number of elements of an array variable.
    std::optional<int64_t> Array;
    // Address offset within the object's block of the area.
    uint64_t Offset = 0;
    // The element exists only on this platform.
    std::optional<std::string> Platform;

    bool CheckPlatform(const std::string& platform) const;
};

// The offset is read as a signed number so that a negative one is named as such.
void ReadModbusOffset(const YAML::Node& node, ModbusElement& element);

constexpr auto Fields(fields::For<ModbusElement>) {
    using E = ModbusElement;
    return std::make_tuple(fields::MustBeMapping{"a modbus element"}, fields::Always("name", &E::Name),
                           fields::Always("type", &E::Type), fields::Always("array", &E::Array),
                           fields::Always("offset", &E::Offset).ReadBy(ReadModbusOffset),
                           fields::Always("platform", &E::Platform));
}

using ModbusElements = std::vector<ModbusElement>;

struct ModbusSection {
    std::optional<ModbusElements> Coils;
    std::optional<ModbusElements> DiscreteInput;
    std::optional<ModbusElements> HoldingRegister16;
    std::optional<ModbusElements> InputRegister16;
    std::optional<ModbusElements> HoldingRegister32;
    std::optional<ModbusElements> InputRegister32;

    // The list is present, even when empty.
    bool HasCoils() const { return Coils.has_value(); }
    bool HasDiscreteInputs() const { return DiscreteInput.has_value(); }
    bool HasInputRegister16() const { return InputRegister16.has_value(); }
    bool HasHoldingRegister16() const { return HoldingRegister16.has_value(); }
    bool HasInputRegister32() const { return InputRegister32.has_value(); }
    bool HasHoldingRegister32() const { return HoldingRegister32.has_value(); }
};

constexpr auto Fields(fields::For<ModbusSection>) {
    using S = ModbusSection;
    return std::make_tuple(fields::MustBeMapping{"the modbus section"}, fields::Always("coils", &S::Coils),
                           fields::Always("discrete", &S::DiscreteInput).Named("DiscreteInput"),
                           fields::Always("holdingRegister16", &S::HoldingRegister16),
                           fields::Always("inputRegister16", &S::InputRegister16),
                           fields::Always("holdingRegister32", &S::HoldingRegister32),
                           fields::Always("inputRegister32", &S::InputRegister32));
}

}  // namespace kodrun::stcode

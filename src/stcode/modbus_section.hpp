#pragma once
// The Modbus section of a library declaration file (keys "modbus" and "configurationModbus"): which
// variables of the object type are served in which Modbus data area, and at which offset.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

using ModbusElements = std::vector<ModbusElement>;

struct ModbusSection {
    std::optional<ModbusElements> Coils;              // "coils"
    std::optional<ModbusElements> DiscreteInput;      // "discrete"
    std::optional<ModbusElements> HoldingRegister16;  // "holdingRegister16"
    std::optional<ModbusElements> InputRegister16;    // "inputRegister16"
    std::optional<ModbusElements> HoldingRegister32;  // "holdingRegister32"
    std::optional<ModbusElements> InputRegister32;    // "inputRegister32"

    // The list is present, even when empty.
    bool HasCoils() const { return Coils.has_value(); }
    bool HasDiscreteInputs() const { return DiscreteInput.has_value(); }
    bool HasInputRegister16() const { return InputRegister16.has_value(); }
    bool HasHoldingRegister16() const { return HoldingRegister16.has_value(); }
    bool HasInputRegister32() const { return InputRegister32.has_value(); }
    bool HasHoldingRegister32() const { return HoldingRegister32.has_value(); }
};

// Decoder for yaml::ReadYamlFile; throws yaml::DecodeError naming key and line.
ModbusSection DecodeModbusSection(const YAML::Node& node);

}  // namespace kodrun::stcode

#pragma once
// Handing out Modbus addresses: the points of one object's Modbus section, area by area, from counters
// that run on over all objects of one Modbus program.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "dms/modbus_point.hpp"
#include "stcode/declaration.hpp"
#include "stcode/modbus_section.hpp"

namespace kodrun::stcode {

using ModBusPoint = dms::ModBusPoint;
using ModbusMode = dms::ModbusMode;

// The next free address of each counter. The 16- and 32-bit areas of one register kind share a counter.
struct ModbusCounters {
    uint64_t DiscreteAddresses = 0;
    uint64_t CoilAddresses = 0;
    uint64_t InputRegisterAddresses = 0;
    uint64_t HoldingRegisterAddresses = 0;
};

// One data area of a Modbus section and how its points are addressed.
struct ModbusArea {
    std::optional<ModbusElements> ModbusSection::*List;
    ModbusMode Mode;
    uint64_t ModbusCounters::*Counter;
    // Addresses one element takes.
    uint64_t Quantity;
    // The area's name in messages.
    const char* TypeName;
};

// The six areas in the order their points are made.
inline constexpr std::array<ModbusArea, 6> kModbusAreas{{
    {&ModbusSection::DiscreteInput, ModbusMode::DiscreteInput, &ModbusCounters::DiscreteAddresses, 1,
     "discrete"},
    {&ModbusSection::Coils, ModbusMode::Coil, &ModbusCounters::CoilAddresses, 1, "coil"},
    {&ModbusSection::InputRegister16, ModbusMode::InputRegister16, &ModbusCounters::InputRegisterAddresses, 1,
     "inputRegister16"},
    {&ModbusSection::HoldingRegister16, ModbusMode::HoldingRegister16,
     &ModbusCounters::HoldingRegisterAddresses, 1, "register16"},
    {&ModbusSection::InputRegister32, ModbusMode::InputRegister32, &ModbusCounters::InputRegisterAddresses, 2,
     "inputRegister32"},
    {&ModbusSection::HoldingRegister32, ModbusMode::HoldingRegister32,
     &ModbusCounters::HoldingRegisterAddresses, 2, "register32"},
}};

// Modbus addresses are 16 bits wide.
inline constexpr uint64_t kHighestModbusAddress = 65535;

// What every point of one object carries besides its address.
struct ModbusPointOrigin {
    std::string IPAddress;
    // Elements bound to another platform are left out.
    std::string Platform;
    // The object's DMS path below the application ("Area:Boiler").
    std::string Prefix;
};

// Adds the points of one area of the section, elements in file order, and moves the area's counter on by
// the addresses they take. An element whose addresses would pass the highest Modbus address fails.
Result<void> AddModbusConfig(const ModbusSection& section, const ModbusArea& area,
                             const ModbusPointOrigin& origin, ModbusCounters& counters,
                             std::vector<ModBusPoint>& points);

// The points of one object, the six areas in order. An object type without a "modbus" section fails:
// the Modbus program serves every object of its application.
Result<std::vector<ModBusPoint>> GenerateModbusConfig(const Declaration& declaration,
                                                      const ModbusPointOrigin& origin,
                                                      ModbusCounters& counters);

}  // namespace kodrun::stcode

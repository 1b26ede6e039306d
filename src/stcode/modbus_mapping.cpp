/*
 * Turns the Modbus elements of one object into addressed points, using counters the caller keeps
 * from object to object. GenerateModbusConfig goes through the areas in table order and
 * AddModbusConfig appends each area's points to one list. Since some areas share a counter, the
 * order of areas and of objects decides the addresses.
 */
#include "stcode/modbus_mapping.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace kodrun::stcode {
namespace {

// "Cmd_On" of "Area:Boiler" is the DMS point "Area:Boiler:Cmd:On".
std::string PointName(const std::string& prefix, const std::string& element_name) {
    std::string path = element_name;
    std::replace(path.begin(), path.end(), '_', ':');
    return fmt::format("{}:{}", prefix, path);
}

// Number of points an element makes: one, or one per array element.
uint64_t PointCount(const ModbusElement& element) {
    if (!element.Array) return 1;
    // A zero or negative size gives no points, and the caller then skips the element.
    return *element.Array > 0 ? static_cast<uint64_t>(*element.Array) : 0;
}

}  // namespace

Result<void> AddModbusConfig(const ModbusSection& section, const ModbusArea& area,
                             const ModbusPointOrigin& origin, ModbusCounters& counters,
                             std::vector<ModBusPoint>& points) {
    const std::optional<ModbusElements>& elements = section.*area.List;
    if (!elements) return {};
    uint64_t& counter = counters.*area.Counter;
    uint64_t made = 0;
    for (const ModbusElement& element : *elements) {
        if (!element.CheckPlatform(origin.Platform)) continue;
        const uint64_t count = PointCount(element);
        if (count == 0) continue;
        const std::string name = PointName(origin.Prefix, element.Name);
        // Checked before any point is made, so that a huge array cannot exhaust memory either.
        const uint64_t room = kHighestModbusAddress + 1;
        // The first three tests bound the operands so that the sum cannot wrap around. The sum is
        // one past the last address: a 32-bit element at offset 65534 with counter 0 gives 65536
        // and still fits.
        if (element.Offset >= room || count > room || counter >= room ||
            element.Offset + counter + count * area.Quantity > room) {
            return fail(ErrorKind::InvalidInput, "modbus addresses of '{}' run beyond {} in the '{}' area",
                        name, kHighestModbusAddress, area.TypeName);
        }
        for (uint64_t j = 0; j < count; ++j) {
            ModBusPoint point;
            // Element "Cmd_On" of "Area:Boiler" as an array gives "Area:Boiler:Cmd:On:Cmd_On[0]"
            // and so on, even with a size of 1.
            point.AKSName = element.Array ? fmt::format("{}:{}[{}]", name, element.Name, j) : name;
            point.MB_address = element.Offset + counter + j * area.Quantity;
            point.MB_ip = origin.IPAddress;
            point.SetMBType(element.Type, area.Mode);
            points.push_back(std::move(point));
        }
        made += count;
    }
    // Offsets count from where the area began, so the counter moves only after the loop. From
    // counter 10, a 32-bit array of 3 at offset 0 takes 10, 12 and 14, and the counter becomes 16.
    counter += area.Quantity * made;
    return {};
}

Result<std::vector<ModBusPoint>> GenerateModbusConfig(const Declaration& declaration,
                                                      const ModbusPointOrigin& origin,
                                                      ModbusCounters& counters) {
    if (!declaration.Modbus)
        return fail(ErrorKind::InvalidInput, "no modbus paramters found in {}", declaration.General.Name);
    std::vector<ModBusPoint> points;
    for (const ModbusArea& area : kModbusAreas) {
        if (auto added = AddModbusConfig(*declaration.Modbus, area, origin, counters, points); !added) {
            return fail(added.error());
        }
    }
    return points;
}

}  // namespace kodrun::stcode

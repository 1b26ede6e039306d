#pragma once
// The one Modbus RTU gateway of a run that every serial Modbus device talks through: found in the
// PLC's document or made in the program of the first serial device.
#include <optional>

#include "iomap/io_config.hpp"
#include "iomap/program_model.hpp"
#include "plcopen/plcopen_xml.hpp"

namespace kodrun::iomap {

inline constexpr const char* kGatewayTypeFragment = "ST_RQL04";

// The first global of the document whose derived type name holds "ST_RQL04", as "list.variable".
std::optional<ModbusRTUGateway> FindGateway(plcopen::PLCOpenXML* target);

// Sets the device's RTU master reference, making the gateway (its instance and its global) in this
// program when the run has none yet. Devices that are not serial Modbus are left alone.
void HandleGateway(std::optional<ModbusRTUGateway>& gateway, IODevice& device, STCode& code);

}  // namespace kodrun::iomap

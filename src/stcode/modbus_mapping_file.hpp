#pragma once
// The Modbus mapping file beside the generated project: every point of one application's Modbus program.
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "stcode/modbus_mapping.hpp"

namespace kodrun::stcode {

// "<delimiter and application name, every ':' → '_'>_Modbusmapping.json": "Site:" and "PLC1" give
// "Site_PLC1_Modbusmapping.json".
std::string ModbusMappingFileName(const std::string& delimiter, const std::string& application);

// One compact JSON array of the points and a line feed.
std::string EncodeModbusMappingFile(const std::vector<ModBusPoint>& points);
// The encoded points as the file at the path, created or replaced.
Result<void> WriteModbusMappingFile(const std::filesystem::path& path,
                                    const std::vector<ModBusPoint>& points);

}  // namespace kodrun::stcode

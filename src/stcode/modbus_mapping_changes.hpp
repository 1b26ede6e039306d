#pragma once
// The Modbus points of an application compared with the mapping file of the last generation.
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "dms/modbus_point.hpp"
#include "stcode/change_list.hpp"

namespace kodrun::stcode {

// Points by their DMS path: a new path is an added address, a path gone a removed one, a point at
// another address moved, and one whose type or IP alone differs changed. earlier_file is the mapping
// file's text, empty when there was none; a text that is no mapping file is an error.
Result<std::vector<Change>> CompareModbusMapping(const std::string& application,
                                                 std::string_view earlier_file,
                                                 const std::vector<dms::ModBusPoint>& points);

}  // namespace kodrun::stcode

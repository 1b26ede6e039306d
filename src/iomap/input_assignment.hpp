#pragma once
// The input assignment of a function-block call, chosen from the input's name and the device.
#include <string>
#include <vector>

#include "iomap/io_config.hpp"

namespace kodrun::iomap {

// "name := value" by the first rule that applies (enable, IP address, slave address, slot array, port,
// initial value, RTU master, global), or the empty text for no assignment.
std::string GetVariableInputCall(const Vars& variable, const IODevice& device,
                                 const std::vector<std::string>& extra = {});

}  // namespace kodrun::iomap

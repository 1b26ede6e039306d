#include "dms/modbus_point.hpp"

#include <string>

#include <fmt/format.h>

#include "common/json_fields.hpp"

namespace kodrun::dms {
namespace {

bool IsUnsigned(const std::string& element_type) {
    return element_type.find('U') != std::string::npos;
}

ReqSet Created(std::string path, Any value, const char* type) {
    ReqSet set;
    set.Path = std::move(path);
    set.Value = std::move(value);
    set.Type = type;
    set.Create = true;
    return set;
}

}  // namespace

void ModBusPoint::SetMBType(const std::string& element_type, ModbusMode mode) {
    const std::string unsigned_mark = IsUnsigned(element_type) ? "usg" : "";
    const bool is_real = element_type == "REAL";
    switch (mode) {
        case ModbusMode::Coil:
            MB_type = "Coil";
            break;
        case ModbusMode::DiscreteInput:
            MB_type = "Input";
            break;
        case ModbusMode::InputRegister16:
            MB_type = "InputRegister16" + unsigned_mark;
            break;
        case ModbusMode::InputRegister32:
            MB_type = is_real ? "InputRegisterFloat" : "InputRegister32" + unsigned_mark;
            break;
        case ModbusMode::HoldingRegister16:
            MB_type = "Register16" + unsigned_mark;
            break;
        case ModbusMode::HoldingRegister32:
            MB_type = is_real ? "RegisterFloat" : "Register32" + unsigned_mark;
            break;
    }
}

std::vector<ReqSet> ModBusPoint::GetModbusDataRequest(const std::string& application, int port) const {
    const std::string node = fmt::format("{}:{}:MODBUS", application, AKSName);
    std::vector<ReqSet> sets;
    sets.reserve(10);
    sets.push_back(Created(node, fmt::format("{}:{} [{}]", MB_ip, port, MB_address), "string"));
    sets.push_back(Created(node + ":MB_ADDRESS", MB_address, "int"));
    sets.push_back(Created(node + ":MB_IP", fmt::format("{}:{}", MB_ip, port), "string"));
    sets.push_back(Created(node + ":MB_STATION", 1, "int"));
    sets.push_back(Created(node + ":MB_TELEGRAM", 1, "int"));
    sets.push_back(Created(node + ":MB_TYPE", MB_type, "string"));
    if (MB_type == "Coil" || MB_type == "Input") {
        sets.push_back(Created(node + ":MB_LOGIC", false, "bool"));
    } else {
        sets.push_back(Created(node + ":MB_PLC_LO", 0.0, "double"));
        sets.push_back(Created(node + ":MB_PLC_HI", 1.0, "double"));
        sets.push_back(Created(node + ":MB_UNIT_LO", 0.0, "double"));
        sets.push_back(Created(node + ":MB_UNIT_HI", 1.0, "double"));
    }
    return sets;
}

void to_json(nlohmann::ordered_json& j, const ScaleParams& scale) {
    j = json_fields::ToJson(scale);
}

void to_json(nlohmann::ordered_json& j, const ModBusPoint& point) {
    j = json_fields::ToJson(point);
}

}  // namespace kodrun::dms

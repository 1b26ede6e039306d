#include "dms/modbus_point.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "common/text_form.hpp"

namespace kodrun::dms {
namespace {

bool IsUnsigned(const std::string& element_type) {
    return element_type.find('U') != std::string::npos;
}

// A single-precision number written with the fewest digits that read back to it (0.1f as 0.1, not as
// the double nearest to the float).
nlohmann::ordered_json Float32Json(float value) {
    const std::string text = FormatFloat32(value);
    double shortest = value;
    if (std::isfinite(value)) std::from_chars(text.data(), text.data() + text.size(), shortest);
    return shortest;
}

void PutFloatUnlessZero(nlohmann::ordered_json& j, const char* key, float value) {
    if (value != 0) j[key] = Float32Json(value);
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
    j = nlohmann::ordered_json::object();
    PutFloatUnlessZero(j, "plcHi", scale.PLCHi);
    PutFloatUnlessZero(j, "plcLo", scale.PLCLo);
    PutFloatUnlessZero(j, "unitHi", scale.UnitHi);
    PutFloatUnlessZero(j, "unitLo", scale.UnitLo);
}

void to_json(nlohmann::ordered_json& j, const ModBusPoint& point) {
    j = nlohmann::ordered_json::object();
    j["mb_address"] = point.MB_address;
    if (!point.MB_ip.empty()) j["mb_ip"] = point.MB_ip;
    j["scaleParams"] = point.ScaleParams;
    PutFloatUnlessZero(j, "mb_diff", point.MB_diff);
    if (point.MB_station != 0) j["mb_station"] = point.MB_station;
    if (point.MB_telegram != 0) j["mb_telegram"] = point.MB_telegram;
    if (!point.MB_type.empty()) j["mb_type"] = point.MB_type;
    if (point.MB_logic) j["mb_logic"] = true;
    if (!point.BMOName.empty()) j["bmoName"] = point.BMOName;
    if (point.DMSDataType != 0) j["dmsDataType"] = point.DMSDataType;
    if (!point.AKSName.empty()) j["aksName"] = point.AKSName;
    if (!point.Value.is_null()) j["value"] = point.Value;
}

}  // namespace kodrun::dms

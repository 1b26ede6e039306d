/*
 * Names the Modbus type of a point and produces the DMS writes that describe it. The type text
 * decides which writes follow, so SetMBType, or another source of MB_type, must come before the
 * writes are made. ForEachModbusWrite holds the sequence, and GetModbusDataRequest merely collects
 * copies of it.
 */
#include "dms/modbus_point.hpp"

#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "common/json_fields.hpp"

namespace kodrun::dms {
namespace {

bool IsUnsigned(const std::string& element_type) {
    // The match is case-sensitive: "UINT" counts as unsigned, "INT" and "uint" do not.
    return element_type.find('U') != std::string::npos;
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
            // REAL takes the float name without a mark; otherwise "UDINT" gives
            // "InputRegister32usg" and "DINT" gives "InputRegister32".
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

void ModBusPoint::ForEachModbusWrite(const std::string& application, int port,
                                     const std::function<void(const ReqSet&)>& take) const {
    // One record refilled for every write: a plant has hundreds of thousands of them.
    ReqSet set;
    set.Create = true;
    const std::string node = fmt::format("{}:{}:MODBUS", application, AKSName);
    const auto write = [&](std::string_view suffix, Any value, const char* type) {
        set.Path.assign(node).append(suffix);
        set.Value = std::move(value);
        set.Type = type;
        // The callee sees the shared record, whose content changes with the next write, so it must
        // copy what it wants to keep.
        take(set);
    };
    write("", fmt::format("{}:{} [{}]", MB_ip, port, MB_address), "string");
    write(":MB_ADDRESS", MB_address, "int");
    write(":MB_IP", fmt::format("{}:{}", MB_ip, port), "string");
    write(":MB_STATION", 1, "int");
    write(":MB_TELEGRAM", 1, "int");
    write(":MB_TYPE", MB_type, "string");
    // The six writes above plus this one make 7; the four scaling points make 10. An MB_type that
    // is still empty takes the register branch.
    if (MB_type == "Coil" || MB_type == "Input") {
        write(":MB_LOGIC", false, "bool");
    } else {
        write(":MB_PLC_LO", 0.0, "double");
        write(":MB_PLC_HI", 1.0, "double");
        write(":MB_UNIT_LO", 0.0, "double");
        write(":MB_UNIT_HI", 1.0, "double");
    }
}

std::vector<ReqSet> ModBusPoint::GetModbusDataRequest(const std::string& application, int port) const {
    std::vector<ReqSet> sets;
    // Room for the longer, register case, so the vector does not grow while it is filled.
    sets.reserve(10);
    ForEachModbusWrite(application, port, [&sets](const ReqSet& set) { sets.push_back(set); });
    return sets;
}

void to_json(nlohmann::ordered_json& j, const ScaleParams& scale) {
    j = json_fields::ToJson(scale);
}

void to_json(nlohmann::ordered_json& j, const ModBusPoint& point) {
    j = json_fields::ToJson(point);
}

}  // namespace kodrun::dms

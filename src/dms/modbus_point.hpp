#pragma once
// One Modbus data point of the PLC's Modbus server mapping: where a plant data point lives in the Modbus
// address space. The Modbus mapping makes the points; they are written to the mapping file and back
// into the DMS, so that the DMS knows each point's address.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/field_table.hpp"
#include "dms/dms_messages.hpp"

namespace kodrun::dms {

// The Modbus data areas, by the mode numbers the mapping hands out.
enum class ModbusMode : int {
    Coil = 0,
    DiscreteInput = 1,
    InputRegister16 = 2,
    InputRegister32 = 3,
    HoldingRegister16 = 4,
    HoldingRegister32 = 5,
};

struct ScaleParams {
    float PLCHi = 0;
    float PLCLo = 0;
    float UnitHi = 0;
    float UnitLo = 0;
};

struct ModBusPoint {
    uint64_t MB_address = 0;
    std::string MB_ip;
    dms::ScaleParams ScaleParams;
    float MB_diff = 0;
    uint64_t MB_station = 0;
    uint64_t MB_telegram = 0;
    // "Coil", "Input", "Register16usg", "InputRegisterFloat", ...
    std::string MB_type;
    bool MB_logic = false;
    std::string BMOName;
    uint64_t DMSDataType = 0;
    // The DMS path of the point below the application ("Area:Boiler:Values:Values[0]").
    std::string AKSName;
    Any Value;

    // The point type of an element of the IEC type in the area; "usg" marks unsigned register types.
    void SetMBType(const std::string& element_type, ModbusMode mode);
    // The DMS writes that record the point under "<application>:<AKSName>:MODBUS", each creating its
    // point: 7 for coils and discrete inputs, 10 (with the scaling points) for registers.
    std::vector<ReqSet> GetModbusDataRequest(const std::string& application, int port) const;
    // The same writes handed over one by one, in one record refilled for each.
    void ForEachModbusWrite(const std::string& application, int port,
                            const std::function<void(const ReqSet&)>& take) const;
};

// The mapping file's form: keys in field order, every key but "mb_address" and "scaleParams" left out
// when empty, zero or null; floats in their shortest single-precision form.
constexpr auto Fields(fields::For<ScaleParams>) {
    return std::make_tuple(
        fields::OmitEmpty("plcHi", &ScaleParams::PLCHi), fields::OmitEmpty("plcLo", &ScaleParams::PLCLo),
        fields::OmitEmpty("unitHi", &ScaleParams::UnitHi), fields::OmitEmpty("unitLo", &ScaleParams::UnitLo));
}

constexpr auto Fields(fields::For<ModBusPoint>) {
    using P = ModBusPoint;
    return std::make_tuple(
        fields::Always("mb_address", &P::MB_address), fields::OmitEmpty("mb_ip", &P::MB_ip),
        fields::Always("scaleParams", &P::ScaleParams), fields::OmitEmpty("mb_diff", &P::MB_diff),
        fields::OmitEmpty("mb_station", &P::MB_station), fields::OmitEmpty("mb_telegram", &P::MB_telegram),
        fields::OmitEmpty("mb_type", &P::MB_type), fields::OmitEmpty("mb_logic", &P::MB_logic),
        fields::OmitEmpty("bmoName", &P::BMOName), fields::OmitEmpty("dmsDataType", &P::DMSDataType),
        fields::OmitEmpty("aksName", &P::AKSName), fields::OmitEmpty("value", &P::Value));
}

void to_json(nlohmann::ordered_json& j, const ScaleParams& scale);
void to_json(nlohmann::ordered_json& j, const ModBusPoint& point);

}  // namespace kodrun::dms

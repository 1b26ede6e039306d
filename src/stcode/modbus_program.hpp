#pragma once
// The Modbus communication program: addresses for every object of an application, the program text
// from its template, and exchange arrays sized to the addresses handed out.
#include <string>
#include <vector>

#include "common/progress.hpp"
#include "common/result.hpp"
#include "stcode/builder.hpp"
#include "stcode/code_model.hpp"
#include "stcode/modbus_mapping.hpp"
#include "stcode/st_code.hpp"

namespace kodrun::stcode {

struct ModbusProgram {
    STCode Program;
    std::vector<ModBusPoint> Points;
};

// The builder's Modbus generator. Objects are sorted as for every program; each gets its start addresses
// in its Meta ("StartAddressCoils", "StartAddressDiscreteInputs", "StartAddressInputRegister",
// "StartAddressHoldingRegister"), the data the final counters ("UpperCoilAddress",
// "UpperDiscreteInputsAddress", "UpperInputRegisterAddress", "UpperRegisterAddress"). The template is
// "<data.Template>/<data.ProgramName>.tmpl"; the program declaration file beside it is optional, and a
// problem reading it is a warning.
Result<ModbusProgram> GenerateModbus(Builder& builder, const std::string& ip_address, int port, Data data,
                                     const std::string& type, Progress& progress);

// Gives the program's declared "Port" the port as initial value and its exchange arrays ("Coils",
// "CompareCoils", "DiscreteInput", "InputRegisters", "HoldingRegisters", "CompareHoldingRegisters") their
// sizes; the register arrays hold two entries per register. A variable without base type cannot take
// its size or value and fails; one with a plain base type becomes an array of it.
Result<void> SizeModbusExchange(STCode& program, int port, const ModbusCounters& counters);

}  // namespace kodrun::stcode

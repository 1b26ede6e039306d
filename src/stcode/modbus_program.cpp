/*
 * Builds the Modbus program of one application. GenerateModbus walks the sorted objects with one
 * set of running counters, notes in each object's Meta where its addresses start and collects its
 * points. It then stores the final counters in the data, runs the template, adds the declarations
 * and lets SizeModbusExchange fit the port and the exchange arrays to those counters. The order
 * matters, since each step reads what the one before it left in the builder, the counters or the
 * program.
 */
#include "stcode/modbus_program.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

namespace kodrun::stcode {
namespace {

// Serves both the start addresses of an object and the upper addresses of the whole program; the
// caller's key names make the difference.
void StoreCounters(MetaMap& meta, const ModbusCounters& counters, const char* coils, const char* discrete,
                   const char* input_registers, const char* holding_registers) {
    meta[coils] = counters.CoilAddresses;
    meta[discrete] = counters.DiscreteAddresses;
    meta[input_registers] = counters.InputRegisterAddresses;
    meta[holding_registers] = counters.HoldingRegisterAddresses;
}

// The declared size of each exchange array, by variable name; the register arrays hold two entries per
// register.
std::optional<uint64_t> ExchangeSize(const std::string& name, const ModbusCounters& counters) {
    // With 10 holding register addresses, "HoldingRegisters" and "CompareHoldingRegisters" get
    // size 20, while 10 coils give "Coils" size 10.
    if (name == "Coils" || name == "CompareCoils") return counters.CoilAddresses;
    if (name == "DiscreteInput") return counters.DiscreteAddresses;
    if (name == "InputRegisters") return 2 * counters.InputRegisterAddresses;
    if (name == "HoldingRegisters" || name == "CompareHoldingRegisters")
        return 2 * counters.HoldingRegisterAddresses;
    return std::nullopt;
}

}  // namespace

Result<void> SizeModbusExchange(STCode& program, int port, const ModbusCounters& counters) {
    for (Vars& variable : program.Declaration) {
        const bool is_port = variable.Name == "Port";
        const std::optional<uint64_t> size = ExchangeSize(variable.Name, counters);
        // This tests whether there is a size, not its value: an array whose counter is 0 is still
        // set to size 0.
        if (!is_port && !size) continue;
        if (!variable.Type || !variable.Type->BaseType || variable.Type->BaseType->empty()) {
            return fail(ErrorKind::InvalidInput, "modbus program variable '{}' has no base type",
                        variable.Name);
        }
        // A type of its own: the declared one may be shared with a declaration read earlier.
        auto type = std::make_shared<Type>(*variable.Type);
        if (is_port) {
            type->InitialValue = std::to_string(port);
        } else {
            // An array already declared keeps its other settings and has only its size replaced.
            if (!type->Array) type->Array.emplace();
            type->Array->Size = static_cast<int64_t>(*size);
        }
        variable.Type = std::move(type);
    }
    return {};
}

Result<ModbusProgram> GenerateModbus(Builder& builder, const std::string& ip_address, int port, Data data,
                                     const std::string& type, Progress& progress) {
    // The data moves into the builder and is changed there through the reference, so the Meta
    // entries written below are in place when the builder runs the template.
    builder.ObjectData = std::move(data);
    Data& program_data = builder.ObjectData;
    ModbusProgram result;
    result.Program.Name = program_data.ProgramName;
    result.Program.Type = type;
    // Addresses are handed out in loop order, so the sorting has to come first.
    SortObjects(program_data.Objects);

    ModbusCounters counters;
    for (Object& object : program_data.Objects) {
        if (!object.Version)
            return fail(ErrorKind::InvalidInput, "object version missing path: '{}'", object.Prefix);
        auto declaration = builder.LoadDeclaration(object);
        if (!declaration) return fail(declaration.error());
        // Stored before GenerateModbusConfig takes the counters further: if the objects so far
        // used up 8 coil addresses, this one gets "StartAddressCoils" 8.
        StoreCounters(object.Meta, counters, "StartAddressCoils", "StartAddressDiscreteInputs",
                      "StartAddressInputRegister", "StartAddressHoldingRegister");
        auto points =
            GenerateModbusConfig(**declaration, {ip_address, program_data.Platform, object.Prefix}, counters);
        if (!points) return fail(points.error());
        result.Points.insert(result.Points.end(), std::make_move_iterator(points->begin()),
                             std::make_move_iterator(points->end()));
    }
    StoreCounters(program_data.Meta, counters, "UpperCoilAddress", "UpperDiscreteInputsAddress",
                  "UpperInputRegisterAddress", "UpperRegisterAddress");

    auto text = builder.RunTemplate(program_data.Template + "/" + program_data.ProgramName + ".tmpl");
    if (!text) return fail(text.error());
    result.Program.Code = std::move(*text);

    // The program still generates without its declarations; the warning says what is missing.
    if (auto declared = result.Program.AddDeclarationFromFile(program_data); !declared) {
        progress.UpdateWarning(kGenerateStep, declared.error().text);
    }
    // Sizing goes through the program's Declaration, so it has to follow the loading above. Unlike
    // a failed load, a variable that cannot be sized fails the generation.
    if (auto sized = SizeModbusExchange(result.Program, port, counters); !sized) return fail(sized.error());
    return result;
}

}  // namespace kodrun::stcode

/*
 * Chooses the value for a function-block input by looking for words in its lower-cased name. The
 * first matching rule returns, so the order of the rules is part of the behaviour: moving one
 * changes which value an input with several matching words receives.
 */
#include "iomap/input_assignment.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "common/text_case.hpp"

namespace kodrun::iomap {
namespace {

bool Holds(const std::string& text, std::string_view word) {
    return text.find(word) != std::string::npos;
}

}  // namespace

std::string GetVariableInputCall(const Vars& variable, const IODevice& device,
                                 const std::vector<std::string>& extra) {
    const std::string& name = variable.Name;
    const std::string lower = AsciiLower(name);
    const bool has_initial_value = variable.HasInitialValue();

    // An enable input with an initial value goes on to the rules below.
    if (Holds(lower, "enable") && !has_initial_value) return fmt::format("{} := TRUE", name);
    if ((Holds(lower, "ipaddress") || Holds(lower, "ip_address")) && device.IPAddress) {
        // Quoted as a string literal, unlike the slave address and the port.
        return fmt::format("{} := '{}'", name, *device.IPAddress);
    }
    // "id" matches anywhere in the name: UnitId with slave address 5 gives "UnitId := 5".
    if ((Holds(lower, "id") || Holds(lower, "slaveaddress")) && device.SlaveAddress) {
        return fmt::format("{} := {}", name, *device.SlaveAddress);
    }
    if (Holds(lower, "ioslots") && device.HasIOSlots())
        return fmt::format("{} := {}IOSlots", name, device.Name);
    if (Holds(lower, "port") && device.Port) return fmt::format("{} := {}", name, *device.Port);
    // Stands after the device rules, so an address, slot array or port of the device overrides the
    // declared initial value.
    if (has_initial_value) return fmt::format("{} := {}", name, *variable.Type->InitialValue);
    if (lower == "master" && device.ModbusRTU) {
        const std::string& master = device.ModbusRTU->RTUMasterCall;
        if (master.empty()) return name + " := ";
        // A variable without a platform list counts as CODESYS and is given the master's address;
        // with a list, CODESYS must be in it.
        const bool codesys = !variable.Platforms ||
                             std::find(variable.Platforms->begin(), variable.Platforms->end(), "CODESYS") !=
                                 variable.Platforms->end();
        return codesys ? fmt::format("{} := ADR({})", name, master) : fmt::format("{} := {}", name, master);
    }
    if (lower == "global") {
        if (extra.empty()) return name + " := ";
        // For the input Global and a first extra "GVL" this gives "Global := GVL.Global".
        return fmt::format("{} := {}.{}", name, extra.front(), name);
    }
    return "";
}

}  // namespace kodrun::iomap

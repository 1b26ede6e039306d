/*
 * Gives the serial devices of a run one shared gateway reference. The optional passed to
 * HandleGateway carries the state: FindGateway's result can seed it, otherwise the first serial
 * device fills it, and later calls must pass the same optional to reuse that gateway.
 */
#include "iomap/serial_gateway.hpp"

#include <fmt/format.h>

namespace kodrun::iomap {

std::optional<ModbusRTUGateway> FindGateway(plcopen::PLCOpenXML* target) {
    if (target == nullptr) return std::nullopt;
    auto found = target->FindTemplates(kGatewayTypeFragment);
    if (!found || found->empty()) return std::nullopt;
    ModbusRTUGateway gateway;
    // Type stays empty, which HandleGateway takes as the mark of a gateway already in the
    // document.
    gateway.Name = found->front();
    return gateway;
}

void HandleGateway(std::optional<ModbusRTUGateway>& gateway, IODevice& device, STCode& code) {
    if (!device.IsModbusRTU()) return;
    ModbusRTU& settings = *device.ModbusRTU;
    if (gateway && gateway->TypeEmpty()) {
        gateway->SetRTUMasterCall(gateway->Name);
        settings.SetRTUMasterCall(gateway->Name);
        return;
    }
    if (gateway) {
        // The global lives in the list of the program that made it, whichever program this device is in.
        gateway->SetRTUMasterCall(fmt::format("{}.{}", gateway->Program, gateway->Name));
        settings.SetRTUMasterCall(gateway->RTUMasterCall);
        return;
    }
    // This fills the caller's optional, so the next serial device takes a branch above and adds no
    // second instance or global.
    ModbusRTUGateway& made = gateway.emplace();
    made.AddNewModbusRTUGateway(device.LibraryVersion.value_or(""));
    made.Program = device.Program;
    const std::string name_space = device.GetNamespace();

    Vars instance;
    instance.Name = "fb_" + made.Name;
    instance.Type.emplace().BaseType = fmt::format("{}.{}", name_space, made.GetFBPrefixOnType());
    code.Declaration.push_back(std::move(instance));

    Vars global;
    global.Name = made.Name;
    // The reference built below must use this same list name: program "Main" gives "Main.Gateway".
    global.Prefix = device.Program;
    global.Comment = "automatic generated Modbus RTU Gateway";
    iomap::Type& type = global.Type.emplace();
    type.BaseType = fmt::format("{}.{}", name_space, made.Type);
    type.Variables = GetDeclarationInit(settings);
    code.Globals.push_back(std::move(global));

    made.SetRTUMasterCall(fmt::format("{}.{}", device.Program, made.Name));
    settings.SetRTUMasterCall(made.RTUMasterCall);
}

}  // namespace kodrun::iomap

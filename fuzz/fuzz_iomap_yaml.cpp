// The IO mapping files: an application's document, a remote-IO declaration and an extra-library file, all
// read from the same text. Any input either decodes or fails with a decode error; what a document or a
// declaration holds then goes through the steps that turn it into names, tasks, libraries and program
// variables, which give results or errors, never a crash.
#include <optional>

#include "common/yaml_fields.hpp"
#include "common/yaml_read.hpp"
#include "iomap/device_table.hpp"
#include "iomap/input_assignment.hpp"
#include "iomap/io_config_yaml.hpp"
#include "iomap/program_declarations.hpp"
#include "iomap/serial_gateway.hpp"
#include "property.hpp"

namespace {

using namespace kodrun;
using namespace kodrun::iomap;

constexpr const char* kPlatform = "CODESYS";

// A decoder run on the parsed text: what it read, or nothing when it failed with a decode error.
template <typename T, typename Decode>
std::optional<T> Decoded(const YAML::Node& root, Decode decode) {
    try {
        return decode(root);
    } catch (const YAML::Exception&) {
    } catch (const yaml::DecodeError&) {
    }
    return std::nullopt;
}

void UseDocument(IOMapping& document) {
    for (const IODevice& device : document.IOMapping) {
        (void)device.Task.GetCodesysTasktime();
        (void)device.Task.CycleTimeGreaterZero();
    }
    (void)document.GetAllLibraries(kPlatform);
    Libraries libraries;
    for (const IODevice& device : document.IOMapping) libraries.AddNewLibrary(device);

    // Made before the tasks rename the devices' tasks, as the builder does.
    const WrittenTime written{TimePoint{}, true};
    (void)GetDeviceData(document, "PLC1", kPlatform, "/nonexistent-templates", written);
    (void)document.GetAllTasks();

    std::optional<ModbusRTUGateway> gateway;
    STCode code;
    for (IODevice& device : document.IOMapping) {
        HandleGateway(gateway, device, code);
        if (!device.IOSlots) continue;
        ProgramUnderConstruction program{code, {}};
        Ignore(AddIOSlotDeclaration(program, device.Name, &*device.IOSlots, device.GetNamespace(), nullptr),
               "a slot list the fuzzer made may be refused");
        AddIOSlotGlobals(code, device.Name, device.GetNamespace(), *device.IOSlots);
    }
}

// The declaration's variables as the programs declare and call them, with the document's first device.
void UseDeclaration(const Declaration& declaration, const IOMapping& document) {
    STCode code;
    for (const std::vector<Vars>* variables :
         {&declaration.InputVars, &declaration.InOutVars, &declaration.OutputVars, &declaration.TempVars,
          &declaration.LocalVars}) {
        (void)AddDeclarations(code, *variables, "DemoRIO_1_2_0b");
        (void)AddDeclarations(code, *variables, "");
    }
    AddInOutGlobals(code, "Device", "DemoRIO_1_2_0b", declaration);
    const IODevice device = document.IOMapping.empty() ? IODevice{} : document.IOMapping.front();
    for (const Vars& variable : declaration.InputVars) {
        (void)variable.CheckPlatform(kPlatform);
        (void)GetVariableInputCall(variable, device, {"Globals"});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Parsed once: the decoders read through a const node, which they leave as it is.
    YAML::Node root;
    try {
        root = YAML::Load(std::string(fuzz::Text(data, size)));
    } catch (const YAML::Exception&) {
        return 0;
    }
    // As the configuration handler reads a document: what was read before a faulty value counts.
    IOMapping document;
    try {
        yaml::DecodeInto(root, document);
    } catch (const YAML::Exception&) {
    } catch (const yaml::DecodeError&) {
    }
    if (auto declaration = Decoded<Declaration>(root, yaml::DecodeRecord<Declaration>))
        UseDeclaration(*declaration, document);
    UseDocument(document);
    if (auto library = Decoded<Library>(root, yaml::DecodeRecord<Library>))
        (void)library->CheckPlatform(kPlatform);
    return 0;
}

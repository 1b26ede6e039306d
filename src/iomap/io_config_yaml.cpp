/*
 * Turns parsed YAML nodes into the configuration structs, with one decoder per record that calls
 * the decoders of the records nested in it. Optional fields stay empty when their key is absent,
 * which lets later code tell "not given" from a given zero, false or empty list. Faults travel as
 * exceptions out of the decoders. An IO mapping is written straight into the caller's document and
 * can survive in part, whereas declarations and libraries are returned whole or not at all.
 */
#include "iomap/io_config_yaml.hpp"

#include <functional>

#include "common/yaml_read.hpp"

namespace kodrun::iomap {
namespace {

using yaml::Child;
using yaml::Get;

// Tests for the key first because value starts at 0: without the test a missing priority could
// come out as 0. As it is, a missing priority stays empty and GetTasks later uses 15, while
// "priority: 0" stays 0.
void GetOptionalInt(const YAML::Node& map, const std::string& key, std::optional<int64_t>& out) {
    const YAML::Node node = Child(map, key);
    if (!node.IsDefined() || node.IsNull()) return;
    int64_t value = 0;
    Get(map, key, value);
    out = value;
}

std::vector<std::string> DecodeTexts(const YAML::Node& node, const std::string& key) {
    return yaml::DecodeList<std::string>(node, key,
                                         [&](const YAML::Node& item) { return yaml::ScalarText(item, key); });
}

// Absent and empty differ for the callers: ReadIOConfigs accepts a document without a platform
// list for every platform, but finds no match in an empty list and skips it.
void GetTexts(const YAML::Node& map, const std::string& key, std::optional<std::vector<std::string>>& out) {
    const YAML::Node node = Child(map, key);
    if (!node.IsDefined() || node.IsNull()) return;
    out = DecodeTexts(node, key);
}

// Callers spell out T, since it cannot be deduced from a plain function passed as a std::function.
template <typename T>
void GetOptionalList(const YAML::Node& map, const std::string& key, std::optional<std::vector<T>>& out,
                     const std::function<T(const YAML::Node&)>& decode) {
    const YAML::Node node = Child(map, key);
    if (!node.IsDefined() || node.IsNull()) return;
    out = yaml::DecodeList<T>(node, key, decode);
}

GlobalStruct DecodeGlobalStruct(const YAML::Node& node) {
    GlobalStruct out;
    Get(node, "structureName", out.StructureName);
    Get(node, "variableName", out.VariableName);
    return out;
}

// Serves both IO mapping documents and declarations. The record is built locally, so a fault in
// one key means the caller receives none of it.
General DecodeGeneral(const YAML::Node& node) {
    General out;
    Get(node, "plcName", out.PLCName);
    Get(node, "name", out.Name);
    Get(node, "comment", out.Comment);
    Get(node, "type", out.Type);
    yaml::GetRecord<GlobalStruct>(node, "globalStruct", out.GlobalStruct, DecodeGlobalStruct);
    GetTexts(node, "platform", out.Platform);
    return out;
}

Config DecodeConfig(const YAML::Node& node) {
    Config out;
    Get(node, "name", out.Name);
    Get(node, "variable", out.Variable);
    Get(node, "description", out.Description);
    return out;
}

IOSlots DecodeIOSlot(const YAML::Node& node) {
    IOSlots out;
    Get(node, "ioSlot", out.IOSlot);
    Get(node, "functionName", out.FunctionName);
    Get(node, "baseType", out.BaseType);
    GetOptionalList<Config>(node, "config", out.Config, DecodeConfig);
    return out;
}

// RTUMasterCall has no key here and stays empty until the programs are generated.
ModbusRTU DecodeModbusRTU(const YAML::Node& node) {
    ModbusRTU out;
    Get(node, "baudrate", out.Baudrate);
    Get(node, "databit", out.Databit);
    Get(node, "stopbit", out.Stopbit);
    Get(node, "parity", out.Parity);
    return out;
}

// Program stays empty here; GetAllTasks sets it. The interval is kept as text and not checked at
// this point.
Task DecodeTask(const YAML::Node& node) {
    Task out;
    Get(node, "name", out.Name);
    Get(node, "interval", out.Interval);
    GetOptionalInt(node, "priority", out.Priority);
    return out;
}

IODevice DecodeDevice(const YAML::Node& node) {
    IODevice out;
    Get(node, "name", out.Name);
    Get(node, "brand", out.Brand);
    Get(node, "protocol", out.Protocol);
    Get(node, "libraryName", out.LibraryName);
    Get(node, "libraryVendor", out.LibraryVendor);
    Get(node, "libraryVersion", out.LibraryVersion);
    Get(node, "functionName", out.FunctionName);
    GetOptionalList<IOSlots>(node, "ioSlots", out.IOSlots, DecodeIOSlot);
    Get(node, "ipAddress", out.IPAddress);
    // This key is all lower case, unlike its neighbours. Since unlisted keys are ignored, changing
    // the spelling would silently drop the address from existing documents.
    GetOptionalInt(node, "slaveaddress", out.SlaveAddress);
    GetOptionalInt(node, "port", out.Port);
    yaml::GetRecord<ModbusRTU>(node, "modbusRTU", out.ModbusRTU, DecodeModbusRTU);
    Get(node, "program", out.Program);
    // Task is not optional in the device, so a missing or null block leaves a task with empty name
    // and interval and no priority.
    if (const YAML::Node task = Child(node, "task"); task.IsDefined() && !task.IsNull())
        out.Task = DecodeTask(task);
    return out;
}

Attribute DecodeAttribute(const YAML::Node& node) {
    Attribute out;
    Get(node, "name", out.Name);
    Get(node, "value", out.Value);
    GetTexts(node, "platform", out.Platform);
    return out;
}

InitialValues DecodeInitialValues(const YAML::Node& node) {
    InitialValues out;
    Get(node, "value", out.Value);
    Get(node, "quantity", out.Quantity);
    return out;
}

Array DecodeArray(const YAML::Node& node) {
    Array out;
    Get(node, "size", out.Size);
    yaml::GetList<InitialValues>(node, "initialValues", out.InitialValues, DecodeInitialValues);
    return out;
}

// Declared ahead because types and variables nest in each other: a type lists variables, and each
// variable may have a type of its own. The recursion goes as deep as the document nests.
Type DecodeType(const YAML::Node& node);

Variable DecodeVariable(const YAML::Node& node) {
    Variable out;
    Get(node, "name", out.Name);
    yaml::GetRecord<Type>(node, "type", out.Type, DecodeType);
    yaml::GetList<Attribute>(node, "attribute", out.Attribute, DecodeAttribute);
    Get(node, "comment", out.Comment);
    GetTexts(node, "platform", out.Platform);
    GetTexts(node, "parameters", out.Parameters);
    return out;
}

Type DecodeType(const YAML::Node& node) {
    Type out;
    Get(node, "baseType", out.BaseType);
    GetOptionalList<Variable>(node, "variables", out.Variables, DecodeVariable);
    yaml::GetRecord<Array>(node, "array", out.Array, DecodeArray);
    Get(node, "initialValue", out.InitialValue);
    return out;
}

// Close to DecodeVariable, but the platform key is "platforms" here and "platform" there, and the
// parameters stay raw YAML instead of becoming a list of texts.
Vars DecodeVars(const YAML::Node& node) {
    Vars out;
    Get(node, "name", out.Name);
    yaml::GetRecord<Type>(node, "type", out.Type, DecodeType);
    Get(node, "comment", out.Comment);
    yaml::GetList<Attribute>(node, "attribute", out.Attribute, DecodeAttribute);
    // A YAML::Node is a handle to shared data; the clone gives the variable a copy of its own,
    // independent of the loaded document. Without the key, Parameters remains a null node.
    if (const YAML::Node parameters = Child(node, "parameters"); parameters.IsDefined()) {
        out.Parameters = YAML::Clone(parameters);
    }
    GetTexts(node, "platforms", out.Platforms);
    return out;
}

LibraryParameter DecodeLibraryParameter(const YAML::Node& node) {
    LibraryParameter out;
    Get(node, "name", out.Name);
    Get(node, "value", out.Value);
    return out;
}

}  // namespace

// The general block must come first: ReadIOConfigs drops a document without one, so a fault in a
// device would otherwise cost the whole document. Devices are appended once fully decoded. With
// three entries and a fault in the second, the document keeps the first, and the third is not
// reached.
void DecodeIOMappingInto(const YAML::Node& root, IOMapping& document) {
    yaml::GetRecord<General>(root, "general", document.General, DecodeGeneral);
    const YAML::Node devices = Child(root, "ioMapping");
    if (!devices.IsDefined() || devices.IsNull()) return;
    // Without this check a scalar would loop zero times and pass as an empty list, and a map would
    // yield key/value pairs instead of devices.
    if (!devices.IsSequence()) yaml::Throw(devices, "cannot read key 'ioMapping' as a list");
    for (const auto& device : devices) document.IOMapping.push_back(DecodeDevice(device));
}

Declaration DecodeDeclaration(const YAML::Node& root) {
    Declaration out;
    // Declaration holds General by value, so a missing block gives empty texts rather than an
    // empty optional.
    if (const YAML::Node general = Child(root, "general"); general.IsDefined() && !general.IsNull()) {
        out.General = DecodeGeneral(general);
    }
    yaml::GetList<Vars>(root, "inputs", out.InputVars, DecodeVars);
    yaml::GetList<Vars>(root, "inOutputs", out.InOutVars, DecodeVars);
    yaml::GetList<Vars>(root, "outputs", out.OutputVars, DecodeVars);
    yaml::GetList<Vars>(root, "temps", out.TempVars, DecodeVars);
    yaml::GetList<Vars>(root, "locals", out.LocalVars, DecodeVars);
    return out;
}

// The switches stay optional here; the getters of Library turn an unset one into false.
Library DecodeLibrary(const YAML::Node& root) {
    Library out;
    Get(root, "name", out.Name);
    Get(root, "namespace", out.Namespace);
    Get(root, "hideWhenReferencedAsDependency", out.HideWhenReferencedAsDependency);
    Get(root, "publishSymbolsInContainer", out.PublishSymbolsInContainer);
    Get(root, "systemLibrary", out.SystemLibrary);
    Get(root, "linkAllContent", out.LinkAllContent);
    Get(root, "defaultResolution", out.DefaultResolution);
    Get(root, "resolverGuid", out.ResolverGuid);
    GetOptionalList<LibraryParameter>(root, "parameters", out.Parameters, DecodeLibraryParameter);
    Get(root, "comment", out.Comment);
    out.Platform = DecodeTexts(Child(root, "platform"), "platform");
    return out;
}

// Unlike an IO mapping document, a declaration with a fault yields no partial result, because the
// decoder returns its value only at the end.
Result<Declaration> ReadDeclaration(const std::filesystem::path& path) {
    return yaml::ReadYamlFile<Declaration>(path, DecodeDeclaration);
}

Result<Library> ReadLibrary(const std::filesystem::path& path) {
    return yaml::ReadYamlFile<Library>(path, DecodeLibrary);
}

}  // namespace kodrun::iomap

#include "stcode/declaration_file.hpp"

#include "common/yaml_read.hpp"

namespace kodrun::stcode {
namespace {

std::vector<std::string> DecodeNames(const YAML::Node& node, const std::string& key) {
    return yaml::DecodeList<std::string>(yaml::Child(node, key), key,
                                         [&](const YAML::Node& name) { return yaml::ScalarText(name, key); });
}

// Any YAML value, kept as the node itself; absent stays a null node.
YAML::Node PassedThrough(const YAML::Node& node, const std::string& key) {
    const YAML::Node value = yaml::Child(node, key);
    return value.IsDefined() ? value : YAML::Node();
}

Attribute DecodeAttribute(const YAML::Node& node) {
    yaml::RequireMap(node, "an attribute");
    Attribute attribute;
    yaml::Get(node, "name", attribute.Name);
    yaml::Get(node, "value", attribute.Value);
    attribute.Platform = DecodeNames(node, "platform");
    return attribute;
}

InitialValues DecodeInitialValues(const YAML::Node& node) {
    yaml::RequireMap(node, "initial values");
    InitialValues values;
    yaml::Get(node, "value", values.Value);
    yaml::Get(node, "quantity", values.Quantity);
    return values;
}

Array DecodeArray(const YAML::Node& node) {
    yaml::RequireMap(node, "an array");
    Array array;
    yaml::Get(node, "size", array.Size);
    const YAML::Node initial = yaml::Child(node, "initialValues");
    if (initial.IsDefined() && !initial.IsNull()) {
        array.InitialValues = yaml::DecodeList<InitialValues>(initial, "initialValues", DecodeInitialValues);
    }
    return array;
}

Variable DecodeVariable(const YAML::Node& node);

Type DecodeType(const YAML::Node& node) {
    yaml::RequireMap(node, "a type");
    Type type;
    yaml::Get(node, "baseType", type.BaseType);
    const YAML::Node members = yaml::Child(node, "variables");
    if (members.IsDefined() && !members.IsNull()) {
        type.Variables = yaml::DecodeList<Variable>(members, "variables", DecodeVariable);
    }
    yaml::GetRecord<Array>(node, "array", type.Array, DecodeArray);
    yaml::Get(node, "initialValue", type.InitialValue);
    return type;
}

Variable DecodeVariable(const YAML::Node& node) {
    yaml::RequireMap(node, "a structure member");
    Variable variable;
    yaml::Get(node, "name", variable.Name);
    yaml::GetRecord<Type>(node, "type", variable.Type, DecodeType);
    yaml::GetList<Attribute>(node, "attribute", variable.Attribute, DecodeAttribute);
    yaml::Get(node, "comment", variable.Comment);
    variable.Platform = DecodeNames(node, "platform");
    variable.Parameters = PassedThrough(node, "parameters");
    return variable;
}

Vars DecodeVars(const YAML::Node& node) {
    yaml::RequireMap(node, "a variable");
    Vars variable;
    yaml::Get(node, "name", variable.Name);
    const YAML::Node type = yaml::Child(node, "type");
    if (type.IsDefined() && !type.IsNull()) variable.Type = std::make_shared<Type>(DecodeType(type));
    yaml::Get(node, "comment", variable.Comment);
    yaml::GetList<Attribute>(node, "attribute", variable.Attribute, DecodeAttribute);
    variable.Parameters = PassedThrough(node, "parameters");
    const YAML::Node platforms = yaml::Child(node, "platforms");
    if (platforms.IsDefined() && !platforms.IsNull()) variable.Platforms = DecodeNames(node, "platforms");
    return variable;
}

GlobalStruct DecodeGlobalStruct(const YAML::Node& node) {
    yaml::RequireMap(node, "the global structure");
    GlobalStruct global;
    yaml::Get(node, "structureName", global.StructureName);
    yaml::Get(node, "variableName", global.VariableName);
    return global;
}

General DecodeGeneral(const YAML::Node& node) {
    yaml::RequireMap(node, "the general section");
    General general;
    yaml::Get(node, "name", general.Name);
    yaml::Get(node, "type", general.Type);
    yaml::Get(node, "description", general.Description);
    yaml::Get(node, "version", general.Version);
    yaml::Get(node, "nonPersistent", general.NonPersistent);
    yaml::GetRecord<GlobalStruct>(node, "globalStruct", general.GlobalStruct, DecodeGlobalStruct);
    return general;
}

}  // namespace

Declaration DecodeDeclaration(const YAML::Node& root) {
    Declaration declaration;
    const YAML::Node general = yaml::Child(root, "general");
    if (general.IsDefined() && !general.IsNull()) declaration.General = DecodeGeneral(general);
    yaml::GetList<Vars>(root, "inputs", declaration.InputVars, DecodeVars);
    yaml::GetList<Vars>(root, "inOutputs", declaration.InOutVars, DecodeVars);
    yaml::GetList<Vars>(root, "outputs", declaration.OutputVars, DecodeVars);
    yaml::GetList<Vars>(root, "temps", declaration.TempVars, DecodeVars);
    yaml::GetList<Vars>(root, "locals", declaration.LocalVars, DecodeVars);
    yaml::GetRecord<ModbusSection>(root, "modbus", declaration.Modbus, DecodeModbusSection);
    yaml::GetRecord<ModbusSection>(root, "configurationModbus", declaration.ConfigurationModbus,
                                   DecodeModbusSection);
    return declaration;
}

Result<Declaration> ReadDeclarationFile(const std::filesystem::path& path) {
    return yaml::ReadYamlFile<Declaration>(path, DecodeDeclaration);
}

}  // namespace kodrun::stcode

#pragma once
// The records of the PLC library catalogue: one declaration per object type and library version, as the
// DMS reads need them (which items the function block has, their types, arrays, structures and
// parameters). The Structured Text builder reads the same files with more keys through its own view.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/field_table.hpp"
#include "common/result.hpp"

namespace YAML {
class Node;
}

namespace kodrun::catalogue {

struct PLCLibItem;
using PLCLibItems = std::vector<PLCLibItem>;

struct Array {
    int64_t Size = 0;
    // Values of any kind; element values once filled from DMS answers.
    std::vector<nlohmann::ordered_json> InitialValues;
};

struct Type {
    std::string BaseType;
    std::optional<catalogue::Array> Array;
    // The members when the item is a structure.
    std::optional<PLCLibItems> Variables;
};

struct Attribute {
    std::string Name;
    std::string Value;
};

// One entry of an item's `parameters` list: a parameter kind ("PAR_IN", ...) or a map of settings.
struct PLCLibParameter {
    enum class EntryForm { Text, Map };
    EntryForm Form = EntryForm::Text;
    // EntryForm::Text: the parameter kind.
    std::string Text;
    // EntryForm::Map: key "PAR_DATA" present; its value names a sibling data point (absent when null).
    bool HasParData = false;
    std::optional<std::string> ParData;
    bool IsInstance = false;
    bool OnInstance = false;
};

struct PLCLibItem {
    std::string Name;
    bool Ignore = false;
    bool NoInit = false;
    // Present on every item that is not ignored (checked when the file is read).
    std::optional<catalogue::Type> Type;
    std::vector<catalogue::Attribute> Attribute;
    std::string Comment;
    std::string Protocol;
    std::vector<PLCLibParameter> Parameters;
    // Absent: every platform; present but empty: none.
    std::optional<std::vector<std::string>> Platform;

    // True when the item exists for the platform.
    bool CheckPlatform(const std::string& platform) const;
};

struct GlobalStruct {
    std::string StructureName;
    std::string VariableName;
};

struct PLCLibGeneral {
    std::string Description;
    std::optional<catalogue::GlobalStruct> GlobalStruct;
    bool NonPersistent = false;
    std::string Name;
    // The library's own function-block type name.
    std::string Type;
    std::string Version;
};

// One library declaration file.
struct PLCLib {
    // Not in the file: the PLC's library name, set when the catalogue is loaded.
    std::string LibraryName;
    PLCLibGeneral General;
    PLCLibItems VarIn;
    PLCLibItems RetainVarIn;
    PLCLibItems VarInOut;
    PLCLibItems VarOut;
    PLCLibItems VarTemp;

    // The item a DMS item path names: "Cmd:On" finds "Cmd_On", "Values:Values[3]" finds "Values".
    const PLCLibItem* GetVariableByName(const std::string& name) const;
};

// The item of exactly that name, or none.
const PLCLibItem* GetVariableByName(const PLCLibItems& items, const std::string& name);

// The tables of the records. JSON (the DMS request tag) writes the array with capitals.
constexpr auto Fields(fields::For<Array>) {
    return std::make_tuple(fields::OmitEmpty("size", &Array::Size).InJson("Size"),
                           fields::OmitEmpty("initialValues", &Array::InitialValues).InJson("InitialValues"));
}

constexpr auto Fields(fields::For<Type>) {
    return std::make_tuple(fields::Always("baseType", &Type::BaseType), fields::Always("array", &Type::Array),
                           fields::Always("variables", &Type::Variables));
}

constexpr auto Fields(fields::For<Attribute>) {
    return std::make_tuple(fields::Always("name", &Attribute::Name),
                           fields::Always("value", &Attribute::Value));
}

// What the table cannot say: a parameter entry names its item in errors, and every item that is not
// ignored needs a type.
void ReadItemParameters(const YAML::Node& node, PLCLibItem& item);
void RequireItemTypes(const YAML::Node& node, const PLCLibItem& item);

constexpr auto Fields(fields::For<PLCLibItem>) {
    using I = PLCLibItem;
    return std::make_tuple(
        fields::MustBeMapping{"a library item"}, fields::Always("name", &I::Name),
        fields::Always("ignore", &I::Ignore), fields::Always("noInit", &I::NoInit),
        fields::Always("type", &I::Type), fields::Always("attribute", &I::Attribute),
        fields::Always("comment", &I::Comment), fields::Always("protocol", &I::Protocol),
        fields::Always("parameters", &I::Parameters).ReadBy(ReadItemParameters),
        // The declaration view reads the same files: both take "platforms" first.
        fields::Always("platforms", &I::Platform).Named("Platform").InJson("platform").AlsoKey("platform"),
        fields::CheckedBy<I>{RequireItemTypes});
}

constexpr auto Fields(fields::For<GlobalStruct>) {
    return std::make_tuple(fields::Always("structureName", &GlobalStruct::StructureName),
                           fields::Always("variableName", &GlobalStruct::VariableName));
}

constexpr auto Fields(fields::For<PLCLibGeneral>) {
    using G = PLCLibGeneral;
    return std::make_tuple(
        fields::Always("description", &G::Description), fields::Always("globalStruct", &G::GlobalStruct),
        fields::Always("nonPersistent", &G::NonPersistent), fields::Always("name", &G::Name),
        fields::Always("type", &G::Type), fields::Always("version", &G::Version));
}

// LibraryName is not in the file.
constexpr auto Fields(fields::For<PLCLib>) {
    return std::make_tuple(
        fields::MustBeMapping{"a library declaration"}, fields::Always("general", &PLCLib::General),
        fields::Always("inputs", &PLCLib::VarIn), fields::Always("retainInputs", &PLCLib::RetainVarIn),
        fields::Always("inOutputs", &PLCLib::VarInOut), fields::Always("outputs", &PLCLib::VarOut),
        fields::Always("temps", &PLCLib::VarTemp));
}

// Object type to declaration, for one library version.
using PLCLibTypes = std::map<std::string, PLCLib>;

// Library version to its declarations.
struct PLCLibs {
    std::map<std::string, PLCLibTypes> Versions;

    // The declarations of the version, created empty when missing.
    PLCLibTypes& AddLibVersion(const std::string& version);
    bool HasVersion(const std::string& version) const;
    // The declaration of the object type under the version, or none.
    const PLCLib* Find(const std::string& version, const std::string& object_type) const;
    // The declaration's function-block type, empty without a declaration.
    std::string GetObjectType(const std::string& version, const std::string& object_type) const;
    // The item that a DMS path inside an object denotes; the error's text is the path itself.
    Result<const PLCLibItem*> GetVariable(const std::string& version, const std::string& object_type,
                                          const std::string& object_path, const std::string& path) const;
};

// Decoders for yaml::ReadYamlFile; they throw yaml::DecodeError naming key and line.
PLCLib DecodePLCLib(const YAML::Node& node);

}  // namespace kodrun::catalogue

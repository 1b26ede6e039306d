#pragma once
// The declaration view of a library declaration file: the variables of an object type's function block
// as the Structured Text programs declare them, with the queries the program templates make. The same
// files feed the DMS reads through the catalogue's narrower view.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "catalogue/plc_lib.hpp"
#include "common/field_table.hpp"
#include "stcode/modbus_section.hpp"

namespace kodrun::stcode {

using GlobalStruct = catalogue::GlobalStruct;

struct Attribute {
    std::optional<std::string> Name;
    std::optional<std::string> Value;
    std::vector<std::string> Platform;

    // True when the platform list is empty or holds the platform.
    bool CheckPlatform(const std::string& platform) const;
};

// Each record of the view names itself in the error for a value that is not a mapping.
constexpr auto Fields(fields::For<Attribute>) {
    return std::make_tuple(fields::MustBeMapping{"an attribute"}, fields::Always("name", &Attribute::Name),
                           fields::Always("value", &Attribute::Value),
                           fields::Always("platform", &Attribute::Platform));
}

struct InitialValues {
    std::string Value;
    int64_t Quantity = 0;
};

constexpr auto Fields(fields::For<InitialValues>) {
    return std::make_tuple(fields::MustBeMapping{"initial values"},
                           fields::Always("value", &InitialValues::Value),
                           fields::Always("quantity", &InitialValues::Quantity));
}

struct Array {
    int64_t Size = 0;
    std::optional<std::vector<stcode::InitialValues>> InitialValues;
};

constexpr auto Fields(fields::For<Array>) {
    return std::make_tuple(fields::MustBeMapping{"an array"}, fields::Always("size", &Array::Size),
                           fields::Always("initialValues", &Array::InitialValues));
}

struct Variable;

struct Type {
    // The IEC type; may be "ARRAY[low..high] OF type" and may hold "$LibraryNamespace".
    std::optional<std::string> BaseType;
    // Structure members.
    std::optional<std::vector<Variable>> Variables;
    std::optional<stcode::Array> Array;
    std::optional<std::string> InitialValue;
};

constexpr auto Fields(fields::For<Type>) {
    return std::make_tuple(fields::MustBeMapping{"a type"}, fields::Always("baseType", &Type::BaseType),
                           fields::Always("variables", &Type::Variables),
                           fields::Always("array", &Type::Array),
                           fields::Always("initialValue", &Type::InitialValue));
}

// A structure member.
struct Variable {
    std::string Name;
    std::optional<stcode::Type> Type;
    std::vector<stcode::Attribute> Attribute;
    std::optional<std::string> Comment;
    std::vector<std::string> Platform;
    // Passed through to the templates as it stands in the file.
    YAML::Node Parameters;

    // True when the platform list is empty or holds the platform.
    bool CheckPlatform(const std::string& platform) const;
    // True when an attribute has exactly that name and that value.
    bool CheckAttribute(const std::string& name, const std::string& value) const;
};

constexpr auto Fields(fields::For<Variable>) {
    return std::make_tuple(
        fields::MustBeMapping{"a structure member"}, fields::Always("name", &Variable::Name),
        fields::Always("type", &Variable::Type), fields::Always("attribute", &Variable::Attribute),
        fields::Always("comment", &Variable::Comment), fields::Always("platform", &Variable::Platform),
        fields::Always("parameters", &Variable::Parameters));
}

// One declared variable.
struct Vars {
    std::string Name;
    // Shared with the declaration the variable was copied from: preparing a variable rewrites its type
    // in place, so a cached declaration keeps the prepared form and is never prepared twice.
    std::shared_ptr<stcode::Type> Type;
    std::string Comment;
    std::vector<stcode::Attribute> Attribute;
    YAML::Node Parameters;
    // Absent or empty: every platform.
    std::optional<std::vector<std::string>> Platforms;
    // Not in the file: the name the program declares the variable under, when set.
    std::string Prefix;

    // True for an empty platform, or when the variable has no platform list, an empty one, or one
    // holding the platform.
    bool HasPlatform(const std::string& platform) const;

    // Modbus queries of the templates.
    // True when the type text contains "BOOL".
    bool IsCoil(std::string_view type) const;
    // "Coil", "Register32", "RegisterFloat" or "Register16" by the variable's type.
    std::string GetModbusDataArea() const;
    // Bytes per value: 1 for BOOL or no type, 4 for DINT, UDINT and REAL, 2 otherwise.
    int64_t GetModbusDatasize() const;

    // The base type, empty without one.
    const std::string& BaseTypeText() const;
};

constexpr auto Fields(fields::For<Vars>) {
    return std::make_tuple(
        fields::MustBeMapping{"a variable"}, fields::Always("name", &Vars::Name),
        fields::Always("type", &Vars::Type), fields::Always("comment", &Vars::Comment),
        fields::Always("attribute", &Vars::Attribute), fields::Always("parameters", &Vars::Parameters),
        // The catalogue reads the same files: both take "platforms" first, then "platform".
        fields::Always("platforms", &Vars::Platforms).AlsoKey("platform"),
        fields::Shown("Prefix", &Vars::Prefix));
}

using VarsList = std::vector<Vars>;

// False for an empty list; otherwise true when the platform is empty or the first variable is declared
// for it. True means there is something to declare.
bool CheckEmpty(const VarsList& variables, const std::string& platform);

// "vl_" and the object prefix with every ":" → "_": the name every temporary of the object gets.
std::string TempPrefixOf(std::string_view object_prefix);

struct General {
    std::string Name;
    std::string Type;
    std::string Description;
    std::string Version;
    bool NonPersistent = false;
    std::optional<stcode::GlobalStruct> GlobalStruct;

    const stcode::GlobalStruct* GetGlobalStruct() const { return GlobalStruct ? &*GlobalStruct : nullptr; }
};

// The global structure must be a mapping here; the catalogue reads the same record without that check.
void ReadGlobalStruct(const YAML::Node& node, General& general);

constexpr auto Fields(fields::For<General>) {
    return std::make_tuple(fields::MustBeMapping{"the general section"},
                           fields::Always("name", &General::Name), fields::Always("type", &General::Type),
                           fields::Always("description", &General::Description),
                           fields::Always("version", &General::Version),
                           fields::Always("nonPersistent", &General::NonPersistent),
                           fields::Always("globalStruct", &General::GlobalStruct).ReadBy(ReadGlobalStruct));
}

struct Declaration {
    stcode::General General;
    VarsList InputVars;
    VarsList InOutVars;
    VarsList OutputVars;
    VarsList TempVars;
    VarsList LocalVars;
    std::optional<ModbusSection> Modbus;
    std::optional<ModbusSection> ConfigurationModbus;

    bool HasGlobalStruct() const { return General.GlobalStruct.has_value(); }
    const GlobalStruct* GetGlobalStruct() const { return General.GetGlobalStruct(); }
    // The global structure's variable name, empty without one.
    std::string GetGlobalVarName() const;
    // Without global structure the name unchanged, with one "fb_" + name with every "." → "_".
    std::string GetFBInstance(const std::string& name) const;
    bool IsModbus() const { return Modbus.has_value(); }
    // Some input, in/output or output carries a "symbol" attribute whose value contains "read".
    bool HasInputs() const;
    // Likewise with "write".
    bool HasOutputs() const;
    // Copies of the temporaries for the platform. A single one is declared under the object's temp
    // prefix ("vl_Area_Boiler"); several get the prefix and their own name ("vl_Area_Boiler_tRun"), so
    // that no two share a declaration in the program.
    VarsList GetAllTempVars(const std::string& object_prefix, const std::string& platform) const;
    // The separator before every element but the first.
    std::string GetEOLChar(int64_t index, const std::string& separator) const;
    int64_t Add(int64_t a, int64_t b) const { return a + b; }
};

constexpr auto Fields(fields::For<Declaration>) {
    using D = Declaration;
    return std::make_tuple(
        fields::Always("general", &D::General), fields::Always("inputs", &D::InputVars).Named("InputVars"),
        fields::Always("inOutputs", &D::InOutVars).Named("InOutVars"),
        fields::Always("outputs", &D::OutputVars).Named("OutputVars"),
        fields::Always("temps", &D::TempVars).Named("TempVars"),
        fields::Always("locals", &D::LocalVars).Named("LocalVars"), fields::Always("modbus", &D::Modbus),
        fields::Always("configurationModbus", &D::ConfigurationModbus));
}

// Version to object type to declaration.
using DeclarationTypes = std::map<std::string, Declaration>;
using Declarations = std::map<std::string, DeclarationTypes>;

// The version's declarations, created empty when missing.
DeclarationTypes& AddDeclaration(Declarations& declarations, const std::string& version);

}  // namespace kodrun::stcode

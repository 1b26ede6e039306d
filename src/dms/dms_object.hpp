#pragma once
// The plant objects of one PLC as the DMS describes them: place in the DMS tree, type, library version,
// program, the values of their data points and their parameter links. Answers are filed into it, and it
// groups, sorts and converts the objects for the generators.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/plc_lib.hpp"
#include "common/result.hpp"
#include "dms/dms_data.hpp"
#include "dms/dms_messages.hpp"
#include "dms/parameters.hpp"
#include "dms/st_object.hpp"
#include "dms/typed_literal.hpp"
#include "dms/value_text.hpp"

namespace kodrun::dms {

class ObjectLocator;

// One value of an object.
struct Value {
    // The item path in ":"-form ("Cmd:On"), or the last path element ("PAR_IN").
    std::string Name;
    bool IsParameter = false;
    bool IsInstance = false;
    bool NoInit = false;
    // Null for arrays, whose element values are the array's initial values.
    Any Value;
    std::string DMSType;
    // The lower-cased IEC type the item is declared with (for arrays, the element type).
    std::string PLCType;
    std::optional<catalogue::Array> Array;

    // The name as a PLC variable name: "Cmd:On" → "Cmd_On".
    std::string GetPLCVarName() const;
    // Sets the array information when one is given.
    void AddArrayInfo(const std::optional<catalogue::Array>& array);
    // False for a value without content (null, or an empty text of a type other than a string) and for
    // an address or link: those are no initial values.
    bool HasInitialValue() const;
    // The value as a literal of PLCType (see TypedLiteral); for arrays, every element's.
    Result<std::string> Literal() const;
    Result<std::vector<std::string>> ElementLiterals() const;
    // Adds the value as a member of a structure value: arrays as array members of their element
    // literals, other values as simple members with their literal. A value without content, or one that
    // does not fit its type, is left out, so that the member keeps its declared default.
    // StructValue provides AddStructValue(member, text) and AddStructArrayValue(member, texts).
    template <typename StructValue>
    void AddMemberTo(StructValue& structure) const;
    // AddMemberTo, leaving out parameters and instance values.
    template <typename StructValue>
    void AddValueToStruct(StructValue& structure) const;
};

struct DMSObject {
    // The application the object belongs to, and its delimiter.
    std::string PLCName;
    std::string Delimiter;
    // The object type (the value of its "OBJECT" point).
    std::string Name;
    // The library name.
    std::string Namespace;
    // The declaration's function-block type; empty without declaration.
    std::string Type;
    // The full DMS path.
    std::string Path;
    // The display name.
    std::string Description;
    std::optional<std::string> Program;
    std::optional<std::string> Version;
    // Plain and array items, in filing order.
    std::vector<dms::Value> Values;
    std::optional<catalogue::GlobalStruct> HasGlobalStruct;
    bool NonPersistent = false;
    // Structure name to the values of its members.
    std::map<std::string, std::vector<dms::Value>> StructureValues;
    std::optional<dms::Parameters> Parameters;

    const std::string& GetObjectName() const { return Name; }
    // The display name followed by the object's PLC name in quotes: "Boiler 1'Area.Boiler'".
    std::string GetObjectDescription() const;
    // The version with "." → "_", empty without version.
    std::string GetVersion() const;
    // The qualifier of library type names: "NorvikLib_1_0_5." (the namespace alone without version).
    std::string GetNamespaceAndVersion() const;
    // The path below the application with every ":" → "_": "Area_Boiler".
    std::string GetObjectsPrefix() const;
    // The path below the application, ":"-separated: "Area:Boiler".
    std::string PathBelowApplication() const;
    bool IsPersistent() const { return !NonPersistent; }

    // Files the answer's value into Values, or into the structure the tag names (in_structure). A value
    // of a structure member met outside its structure is filed a second time into it, and that second
    // value is returned.
    dms::Value AddValue(const DMSData& answer, bool in_structure);
    // Files one array element answer: the first element makes the array value (returned), later ones
    // append their value to its initial values (nothing returned).
    std::optional<dms::Value> AddArrayValue(const DMSData& answer);
    // Adds the plain and array values that serve as initial values to a structure value (see
    // Value::AddMemberTo); empty texts, parameters, no-init values, addresses and links are skipped.
    template <typename StructValue>
    void AddStructureValues(StructValue& structure) const;

    // One error per parameter link left out.
    std::vector<Error> SetParameterInfos(const ObjectLocator& objects, const catalogue::PLCLibs& catalogue);
    // Fails without version.
    Result<STObject> GetSTObject() const;
    // Object and group names become PLC identifiers, so they must not start with a digit, and the names
    // made of them must pass ValidatePLCNames.
    Result<void> ValidatePath() const;
    // The group, the object's instance name and the name of its temporaries are IEC identifiers.
    Result<void> ValidatePLCNames() const;
    // A program names a POU and a task's program instance: it must be an IEC identifier.
    Result<void> ValidateProgram() const;
};

using DMSObjectPtr = std::shared_ptr<DMSObject>;

struct DMSObjectList {
    std::vector<DMSObjectPtr> Objects;

    // By object type, then by path, both byte-wise ascending.
    void SortFirstByObjectAndSecondPath();
    // The first object the path lies in (an application element that begins with the object's
    // application name is set aside); none when no object holds it.
    DMSObjectPtr GetObjectByPath(std::string_view path) const;
    // One error per parameter link left out.
    std::vector<Error> SetParameterInfos(const ObjectLocator& objects, const catalogue::PLCLibs& catalogue);
    // The code-model objects in list order, with their parameters; the first failure ends it.
    Result<std::vector<STObject>> GetSTObjects() const;
};

// Key (normally the object path) to the objects stored under it. Groupings hold the very object records
// of their source: a change made through one is seen through all.
struct DMSObjects {
    // Looked up by views of answer paths, without a text made for each lookup.
    std::map<std::string, DMSObjectList, std::less<>> Items;

    // Stores the object under its path.
    void Append(DMSObjectPtr object);
    // The first object stored under the key; none when there is none.
    DMSObjectPtr GetObject(std::string_view key) const;
    // For an array element path ("…:Pump:Values:Values[3]"), the object two elements up.
    DMSObjectPtr GetArrayObject(std::string_view path) const;

    // Files one read answer into its object; answers that belong nowhere are dropped without error.
    Result<void> AddObject(const DMSData& answer);
    // Files a parameter answer into the object it belongs to (found one, two or three elements up).
    Result<void> AddParameters(const DMSData& answer);
    // Sets the program of the object whose "Program" point answered.
    Result<void> AddProgram(const DMSData& answer);
    // The description of the object a parameter value points to; empty when it points to none.
    Result<std::string> GetComment(const DMSData& answer) const;

    // Keyed by object path; an object path met twice fails.
    Result<DMSObjects> GetObjectsByPath() const;
    // Keyed by program; an object without program, or with an empty one, fails.
    Result<DMSObjects> GetObjectsByProgram() const;
    // The objects that have a program, keyed by object type.
    DMSObjects GetObjectsByName() const;
    // The objects of one application, under its name.
    DMSObjects GetObjectsByPLCName(const std::string& name) const;
    // Keyed by the first path element below the application ("Area").
    DMSObjects GetObjectsGlobalPrefix() const;
    // The distinct non-empty programs, ascending.
    std::vector<std::string> GetSliceOfProgram() const;
    // The distinct versions, in walk order.
    std::vector<std::string> GetUsedLibVersions() const;

    // Resolves the parameter links of every object; one error per link left out.
    std::vector<Error> SetParameterInfos(const catalogue::PLCLibs& catalogue);
};

template <typename StructValue>
void Value::AddMemberTo(StructValue& structure) const {
    if (Array) {
        if (auto elements = ElementLiterals()) structure.AddStructArrayValue(GetPLCVarName(), *elements);
        return;
    }
    if (!HasInitialValue()) return;
    if (auto literal = Literal()) structure.AddStructValue(GetPLCVarName(), *literal);
}

template <typename StructValue>
void Value::AddValueToStruct(StructValue& structure) const {
    if (!IsParameter && !IsInstance) AddMemberTo(structure);
}

template <typename StructValue>
void DMSObject::AddStructureValues(StructValue& structure) const {
    for (const dms::Value& value : Values) {
        if (value.IsParameter || value.NoInit) continue;
        value.AddMemberTo(structure);
    }
}

}  // namespace kodrun::dms

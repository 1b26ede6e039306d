#pragma once
// Parameter links of a plant object: a variable of the object tied to another object's data point, to a
// direct address (%IX0.1, %QW4, ...) or to a constant. Filed from the DMS answers, then resolved to PLC
// names and value types for the Structured Text builder.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/plc_lib.hpp"
#include "common/result.hpp"
#include "dms/dms_data.hpp"

namespace kodrun::dms {

class ObjectLocator;
struct STObject;

// The parameter kinds as the request tags name them.
namespace parameter_kind {
inline constexpr const char* kParIn = "PAR_IN";
inline constexpr const char* kParData = "PAR_DATA";
inline constexpr const char* kParOut = "PAR_OUT";
}  // namespace parameter_kind

struct Parameter {
    // PLC name of the item that holds the parameter, such as "Area.Boiler.Cmd_On".
    std::string Name;
    std::string Comment;
    // Lower-cased IEC type of the holding item.
    std::string BaseType;
    // Lower-cased IEC type of the value, filled by the resolution.
    std::string ValueBaseType;
    // Not used.
    std::string Version;
    // The holding item's variable kind ("Input", "InOut", "Output", "Temp"), empty when unknown.
    std::string ParData;
    bool OnInstance = false;
    bool IsInstance = false;
    // The DMS value as text; after resolution the PLC name of the link target.
    std::string Value;
    // Set once an input or output list has converted Name and Value for the program, so that taking
    // the list again does not convert the converted texts.
    bool Converted = false;

    // Rewrites a link target path into its PLC name: the application element dropped, the target item's
    // path part turned into its variable name ("Area:Pump:Cmd:On" → "Area.Pump.Cmd_On",
    // "Area:Pump:Values:Values[3]" → "Area.Pump.Values[3]").
    void ValueToPLCName(const std::string& application, const catalogue::PLCLibItem& target);
    // Sets the lower-cased type only while none is set and the type is not empty.
    void SetValueBaseType(const std::string& type);
};

// The parameters of one kind, in answer order.
struct ParameterSlice {
    std::vector<Parameter> Items;

    // Makes and appends the parameter of one answer; nothing is added when its value has no text form.
    Result<void> AddParameter(const DMSData& answer, const std::string& comment);
    void Append(Parameter parameter);
    // Keeps the order of the others.
    void RemoveParameter(size_t index);
    // Resolves every parameter; each that is neither a direct address, a constant nor a link to a data
    // point is removed and gives its error ("<name> value: <path> not found"), the others still resolve.
    std::vector<Error> SetParameterInfos(const ObjectLocator& objects, const catalogue::PLCLibs& catalogue);
};

struct Parameters {
    // Created on first use.
    std::optional<ParameterSlice> PAR_IN;
    std::optional<ParameterSlice> PAR_OUT;
    std::optional<ParameterSlice> PAR_DATA;

    // Files one parameter answer (its tag names the kind) with the comment naming the link target's
    // object. An unknown kind, and a PAR_OUT to a constant, give "parameter tag not found in object path
    // '<path>'"; a PAR_DATA of an output set to a constant is ignored.
    Result<void> AddParameter(const DMSData& answer, const std::string& comment);
    // Resolves PAR_IN, PAR_DATA, then PAR_OUT, every list whole; one error per parameter left out, prefixed
    // with its list's kind ("PAR_IN: ...").
    std::vector<Error> SetParameterInfos(const ObjectLocator& objects, const catalogue::PLCLibs& catalogue);
    // Hands every parameter to the code-model object: by kind, temporaries keyed by name.
    void GetParameters(STObject& object) const;
};

}  // namespace kodrun::dms

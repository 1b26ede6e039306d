#pragma once
// The request tag: carried in a read request's `tag`, returned unchanged with the answer, and used to
// file the answer into the object model.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "catalogue/plc_lib.hpp"
#include "common/field_table.hpp"
#include "common/result.hpp"

namespace kodrun::dms {

struct Tag {
    // The item path; for array elements the object path.
    std::optional<std::string> Path;
    // The parameter kind ("PAR_IN", "PAR_OUT", "PAR_DATA", ...) when the point is a parameter.
    std::optional<std::string> Parameter;
    bool NoInit = false;
    bool OnInstance = false;
    bool IsInstance = false;
    // Lower-cased IEC type of the item.
    std::string BaseType;
    std::string PLCVarName;
    std::optional<std::string> StructName;
    std::optional<catalogue::Array> Array;
    // "Input", "InOut", "Output" or "Temp"; set on parameter requests only.
    std::optional<std::string> VariableType;
};

constexpr auto Fields(fields::For<Tag>) {
    return std::make_tuple(
        fields::OmitEmpty("Path", &Tag::Path), fields::OmitEmpty("parameter", &Tag::Parameter),
        fields::OmitEmpty("noInit", &Tag::NoInit), fields::OmitEmpty("onInstance", &Tag::OnInstance),
        fields::OmitEmpty("isInstance", &Tag::IsInstance), fields::OmitEmpty("plcType", &Tag::BaseType),
        fields::OmitEmpty("plcVarName", &Tag::PLCVarName), fields::OmitEmpty("structName", &Tag::StructName),
        fields::OmitEmpty("Array", &Tag::Array), fields::OmitEmpty("VariableType", &Tag::VariableType));
}

// Absent texts and records, false flags and empty texts are left out.
void to_json(nlohmann::ordered_json& j, const Tag& tag);

// A tag as the DMS returns it; a key of the wrong kind is an error naming it.
Result<Tag> DecodeTag(const nlohmann::ordered_json& json);

}  // namespace kodrun::dms

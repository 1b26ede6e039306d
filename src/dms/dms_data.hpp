#pragma once
// One DMS read answer on its way into the object model: the result with its decoded request tag, and the
// path rules that tell which object and which value the answer belongs to.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/plc_lib.hpp"
#include "common/result.hpp"
#include "dms/dms_messages.hpp"
#include "dms/dms_tag.hpp"

namespace kodrun::dms {

// Where an array element answer belongs: the object path and the element index.
struct ArrayElement {
    std::string ObjectPath;
    int64_t Index = 0;
};

struct DMSData {
    ResGet Response;
    // The decoded request tag (UnmarshalTag), none when the answer carries none.
    std::optional<dms::Tag> Tag;
    // Carried along, not used.
    std::string Version;
    std::string Namespace;

    // Answer accessors.
    const std::string& GetPath() const { return Response.Path; }
    const Any& GetValue() const { return Response.Value; }
    bool HasValue() const { return !Response.Value.is_null(); }
    bool HasTag() const { return Tag.has_value(); }
    bool IsType(std::string_view type) const { return Response.Type == type; }
    // The extra information "accType" when the DMS returned it, else the DMS type.
    std::string GetType() const;

    // Tag fields; none, empty or false without a tag.
    const catalogue::Array* GetArrayTag() const;
    std::optional<std::string> GetParameterTag() const;
    std::optional<std::string> GetStructNameTag() const;
    std::optional<std::string> GetVariableTypeTag() const;
    const std::string& TagBaseType() const;
    const std::string& TagPLCVarName() const;
    bool TagIsInstance() const;
    bool TagNoInit() const;
    bool TagOnInstance() const;
    // The item's type is a string type: its values are written quoted.
    bool TagIsString() const;

    // The value is a text holding one of the texts.
    bool ValueContains(std::initializer_list<std::string_view> texts) const;
    // The value's text form is non-empty and all decimal digits.
    bool ValueIsNumber() const;

    // Path operations.
    // The path without its last n elements (its last one for n ≤ 0).
    std::string CutAKSAtDefinedLastElement(int n) const;
    // The value name of the answer: the item path ("Cmd:On" for the variable "Cmd_On") when the answer is
    // the item's own point, else the path's last element ("PAR_IN" below it).
    std::string GetLastAKSElement(const std::string& variable_name) const;
    // The second-to-last element: the array item of an element path "…:Values:Values[2]".
    std::string GetAKSTill2ndLastElement() const;
    // The path before the last occurrence of the variable's path part; the path without its last element
    // for an empty variable name; the path unchanged when the part does not occur.
    std::string GetAKSWithoutLastElement(const std::string& variable_name) const;
    // For an answer of one array element: the object path and the index.
    std::optional<ArrayElement> IsArray() const;
    // The PLC name of the item a parameter answer belongs to, from the tag's path and variable name
    // ("PLC1:Area:Boiler:Cmd:On" with "Cmd_On" gives "Area.Boiler.Cmd_On").
    std::string ParameterPathToPLCName() const;
    // Texts, integers and floats in their text form, quoted for string items; other values fail.
    Result<std::string> GetValueAsString() const;
    // The answer's tag as a request tag; none without a tag.
    Result<std::optional<dms::Tag>> UnmarshalTag() const;
};

}  // namespace kodrun::dms

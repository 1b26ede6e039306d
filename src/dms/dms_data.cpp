#include "dms/dms_data.hpp"

#include <fmt/format.h>

#include "dms/dms_path.hpp"
#include "dms/value_text.hpp"

namespace kodrun::dms {

std::string DMSData::GetType() const {
    if (Response.ExtInfos.is_object()) {
        const auto found = Response.ExtInfos.find("accType");
        if (found != Response.ExtInfos.end()) return FormatAnyValue(*found);
    }
    return Response.Type;
}

const catalogue::Array* DMSData::GetArrayTag() const {
    // Nothing is copied: the pointer refers to the array held by Tag, so use it only while Tag
    // stays unchanged.
    return Tag && Tag->Array ? &*Tag->Array : nullptr;
}

std::optional<std::string> DMSData::GetParameterTag() const {
    return Tag ? Tag->Parameter : std::nullopt;
}

std::optional<std::string> DMSData::GetStructNameTag() const {
    return Tag ? Tag->StructName : std::nullopt;
}

std::optional<std::string> DMSData::GetVariableTypeTag() const {
    return Tag ? Tag->VariableType : std::nullopt;
}

namespace {

// Gives the getters that return references something that outlives the call; a temporary empty
// string would leave the caller's reference dangling.
const std::string kNoText;

}  // namespace

const std::string& DMSData::TagBaseType() const {
    return Tag ? Tag->BaseType : kNoText;
}

const std::string& DMSData::TagPLCVarName() const {
    return Tag ? Tag->PLCVarName : kNoText;
}

bool DMSData::TagIsInstance() const {
    return Tag && Tag->IsInstance;
}

bool DMSData::TagNoInit() const {
    return Tag && Tag->NoInit;
}

bool DMSData::TagOnInstance() const {
    return Tag && Tag->OnInstance;
}

bool DMSData::TagIsString() const {
    // Case-sensitive substring test: "string[80]" and "wstring" match, "STRING" does not.
    return TagBaseType().find("string") != std::string::npos;
}

bool DMSData::ValueContains(std::initializer_list<std::string_view> texts) const {
    // get_ref throws on a value of another JSON kind, so this check must come first.
    if (!Response.Value.is_string()) return false;
    const auto& value = Response.Value.get_ref<const std::string&>();
    for (std::string_view text : texts) {
        if (value.find(text) != std::string::npos) return true;
    }
    return false;
}

bool DMSData::ValueIsNumber() const {
    return dms_path::IsAllDigits(FormatAnyValue(Response.Value));
}

std::string DMSData::CutAKSAtDefinedLastElement(int n) const {
    // Clamped before the cast, since a negative n would turn into a huge size_t.
    return std::string(dms_path::WithoutLastElements(Response.Path, n <= 0 ? 1 : static_cast<size_t>(n)));
}

std::string DMSData::GetLastAKSElement(const std::string& variable_name) const {
    const std::string& path = Response.Path;
    if (variable_name.find('_') != std::string::npos) {
        std::string part = dms_path::VariableToPathPart(variable_name);
        // A part followed by a colon means the answer lies below the item: "Boiler:Cmd:On" gives
        // "Cmd:On", but "Boiler:Cmd:On:PAR_IN" falls through to "PAR_IN".
        if (path.find(part) != std::string::npos && !dms_path::ContainsFollowedByColon(path, part))
            return part;
    }
    return std::string(dms_path::LastElement(path));
}

std::string DMSData::GetAKSTill2ndLastElement() const {
    const std::string_view path = Response.Path;
    if (path.find(':') == std::string_view::npos) return {};
    return std::string(dms_path::LastElement(dms_path::WithoutLastElements(path, 1)));
}

std::string DMSData::GetAKSWithoutLastElement(const std::string& variable_name) const {
    const std::string& path = Response.Path;
    if (variable_name.empty()) return std::string(dms_path::WithoutLastElements(path, 1));
    const auto found = dms_path::LastAfterColon(path, dms_path::VariableToPathPart(variable_name));
    return found == std::string::npos ? path : path.substr(0, found);
}

std::optional<ArrayElement> DMSData::IsArray() const {
    const auto index = dms_path::SingleIndex(Response.Path);
    if (!index) return std::nullopt;
    const std::string& variable = TagPLCVarName();
    // An element path keeps the item name as it stands ("<object>:Set_Points:Set_Points[0]"), so the
    // "_" → ":" rule of plain items cannot find the object of an array item whose name has a "_".
    if (variable.find('_') != std::string::npos) {
        // The colons and the bracket make the whole name match, not just its ending.
        const auto found = Response.Path.rfind(":" + variable + ":" + variable + "[");
        if (found != std::string::npos) return ArrayElement{Response.Path.substr(0, found), *index};
    }
    // Two cuts: from "PLC1:Boiler:Values:Values[2]" the first drops the element and the second the
    // array item, leaving "PLC1:Boiler".
    const std::string item_path = GetAKSWithoutLastElement(variable);
    return ArrayElement{std::string(dms_path::WithoutLastElements(item_path, 1)), *index};
}

std::string DMSData::ParameterPathToPLCName() const {
    const std::string& variable = TagPLCVarName();
    std::string name(dms_path::WithoutFirstElement(Tag && Tag->Path ? *Tag->Path : std::string()));
    // Folds an array element into its item: "Area:Boiler:Values:Values[2]" becomes
    // "Area:Boiler:Values[2]".
    name = dms_path::ReplaceAll(std::move(name), ":" + variable + "[", "[");
    name = dms_path::ReplaceAll(std::move(name), dms_path::VariableToPathPart(variable), variable);
    // Must come last: the steps above match on colons, and the colon inside "Cmd:On" would
    // otherwise be taken for the last one.
    return dms_path::DotFirstAndLastColon(std::move(name));
}

Result<std::string> DMSData::GetValueAsString() const {
    const Any& value = Response.Value;
    if (!value.is_string() && !value.is_number()) {
        return fail(ErrorKind::InvalidInput, "path '{}' type '{}' is not supported", Response.Path,
                    AnyTypeName(value));
    }
    std::string text = FormatAnyValue(value);
    if (TagIsString()) return fmt::format("'{}'", text);
    return text;
}

Result<std::optional<dms::Tag>> DMSData::UnmarshalTag() const {
    // A missing tag is a success with an empty optional; only a tag that cannot be decoded is an
    // error.
    if (Response.Tag.is_null()) return std::optional<dms::Tag>();
    auto tag = DecodeTag(Response.Tag);
    if (!tag)
        return fail(ErrorKind::Remote, "unmarshal tag response '{}': {}", FormatAnyValue(Response.Tag),
                    tag.error().text);
    return std::optional<dms::Tag>(std::move(*tag));
}

}  // namespace kodrun::dms

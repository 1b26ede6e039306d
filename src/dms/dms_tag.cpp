#include "dms/dms_tag.hpp"

#include "dms/dms_json_fields.hpp"

namespace kodrun::dms {
namespace json_fields {

template <>
struct Fields<catalogue::Array> {
    using R = catalogue::Array;
    static constexpr auto list =
        std::make_tuple(OmitEmpty("Size", &R::Size), OmitEmpty("InitialValues", &R::InitialValues));
};

template <>
struct Fields<Tag> {
    static constexpr auto list =
        std::make_tuple(OmitEmpty("Path", &Tag::Path), OmitEmpty("parameter", &Tag::Parameter),
                        OmitEmpty("noInit", &Tag::NoInit), OmitEmpty("onInstance", &Tag::OnInstance),
                        OmitEmpty("isInstance", &Tag::IsInstance), OmitEmpty("plcType", &Tag::BaseType),
                        OmitEmpty("plcVarName", &Tag::PLCVarName), OmitEmpty("structName", &Tag::StructName),
                        OmitEmpty("Array", &Tag::Array), OmitEmpty("VariableType", &Tag::VariableType));
};

}  // namespace json_fields

void to_json(nlohmann::ordered_json& j, const Tag& tag) {
    j = json_fields::ToJson(tag);
}

Result<Tag> DecodeTag(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return fail("a tag must be a JSON object");
    Tag tag;
    json_fields::Json copy = json;
    json_fields::Problems problems;
    json_fields::FromJson(copy, tag, json_fields::Where{}, problems);
    if (problems.first) return fail(*problems.first);
    return tag;
}

}  // namespace kodrun::dms

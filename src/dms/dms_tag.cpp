/*
 * Converts request tags to JSON and back through the shared field helpers, refusing input that is
 * not an object.
 */
#include "dms/dms_tag.hpp"

#include "common/json_fields.hpp"

namespace kodrun::dms {

void to_json(nlohmann::ordered_json& j, const Tag& tag) {
    j = json_fields::ToJson(tag);
}

Result<Tag> DecodeTag(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return fail(ErrorKind::InvalidInput, "a tag must be a JSON object");
    Tag tag;
    json_fields::Json copy = json;
    json_fields::Problems problems;
    json_fields::FromJson(copy, tag, json_fields::Where{}, problems);
    // Any problem discards the partly filled tag; the first is reported.
    if (problems.first) return fail(*problems.first);
    return tag;
}

}  // namespace kodrun::dms

/*
 * Converts the platform records from YAML and to ordered JSON by handing each one to the shared
 * field helpers, so the keys come from the Fields tables beside the records.
 */
#include "catalogue/platforms.hpp"

#include "common/json_fields.hpp"
#include "common/yaml_fields.hpp"

namespace kodrun::catalogue {

PlatformItem DecodePlatformItem(const YAML::Node& node) {
    return yaml::DecodeRecord<PlatformItem>(node);
}

Platforms DecodePlatforms(const YAML::Node& node) {
    return yaml::DecodeRecord<Platforms>(node);
}

void to_json(nlohmann::ordered_json& j, const PlatformItem& item) {
    j = json_fields::ToJson(item);
}

void to_json(nlohmann::ordered_json& j, const Platforms& platforms) {
    j = json_fields::ToJson(platforms);
}

}  // namespace kodrun::catalogue

#include "catalogue/platforms.hpp"

#include "catalogue/json_fields.hpp"
#include "common/yaml_read.hpp"

namespace kodrun::catalogue {

PlatformItem DecodePlatformItem(const YAML::Node& node) {
    PlatformItem item;
    yaml::Get(node, "name", item.Name);
    yaml::Get(node, "description", item.Description);
    return item;
}

Platforms DecodePlatforms(const YAML::Node& node) {
    Platforms platforms;
    yaml::GetList<PlatformItem>(node, "platforms", platforms.Platforms, DecodePlatformItem);
    return platforms;
}

void to_json(nlohmann::ordered_json& j, const PlatformItem& item) {
    j = nlohmann::ordered_json::object();
    j["name"] = item.Name;
    j["description"] = item.Description;
}

void to_json(nlohmann::ordered_json& j, const Platforms& platforms) {
    j = nlohmann::ordered_json::object();
    j["platforms"] = json_field::List(platforms.Platforms);
}

}  // namespace kodrun::catalogue

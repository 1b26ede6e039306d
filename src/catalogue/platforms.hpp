/*
 * Pairs each platform record with a Fields table, from which both the YAML decoder and the JSON
 * writer take their keys.
 */
#pragma once
// The platform list clients choose from.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/field_table.hpp"

namespace YAML {
class Node;
}

namespace kodrun::catalogue {

struct PlatformItem {
    std::string Name;
    std::string Description;
};

struct Platforms {
    // The member bears the struct's own name, which C++ allows only while the struct declares no
    // constructor.
    std::vector<PlatformItem> Platforms;
};

constexpr auto Fields(fields::For<PlatformItem>) {
    return std::make_tuple(fields::Always("name", &PlatformItem::Name),
                           fields::Always("description", &PlatformItem::Description));
}

constexpr auto Fields(fields::For<Platforms>) {
    return std::make_tuple(fields::Always("platforms", &Platforms::Platforms));
}

PlatformItem DecodePlatformItem(const YAML::Node& node);
Platforms DecodePlatforms(const YAML::Node& node);

void to_json(nlohmann::ordered_json& j, const PlatformItem& item);
void to_json(nlohmann::ordered_json& j, const Platforms& platforms);

}  // namespace kodrun::catalogue

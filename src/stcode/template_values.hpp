#pragma once
// How the pass-through values of the code model reach templates: DMS values and template metadata
// (JSON values) as views, YAML values of the declaration files as copies with every scalar a text.
#include <yaml-cpp/yaml.h>
#include <nlohmann/json.hpp>

#include "templating/convert.hpp"

namespace kodrun::templating {

template <>
struct ValueConverter<nlohmann::ordered_json> {
    static Value ToValue(const nlohmann::ordered_json& json, const Owner& owner, bool is_mutable);
};

template <>
struct ValueConverter<YAML::Node> {
    static Value ToValue(const YAML::Node& node, const Owner& owner, bool is_mutable);
};

}  // namespace kodrun::templating

#pragma once
// Values of any YAML kind kept as the JSON values they stand for, for fields that pass values through.
#include <nlohmann/json.hpp>

namespace YAML {
class Node;
}

namespace kodrun::yaml {

// Untagged scalars by YAML's core schema (null, booleans, integers, floats, else text); quoted or
// explicitly tagged text stays text. Mapping keys must be scalars.
nlohmann::ordered_json YamlToJson(const YAML::Node& node);

}  // namespace kodrun::yaml

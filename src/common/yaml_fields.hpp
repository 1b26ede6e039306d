#pragma once
// Reading records from YAML by their field tables (common/field_table.hpp), with the rules of
// yaml_read.hpp: fields by exact key, absent or null keys leave the field as it is, unknown keys are
// ignored, and a value of the wrong kind is an error naming key and line. Records are filled field by
// field and lists item by item, so a reader that keeps a faulty document keeps what was read before the
// faulty value (an optional value is set only once read whole). Entries of lists and mappings are never
// absent, so a null entry is read as the value itself (an empty record, an empty list, or an error for
// scalars and records that must be mappings).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <yaml-cpp/yaml.h>
#include <nlohmann/json.hpp>

#include "common/field_table.hpp"
#include "common/yaml_read.hpp"
#include "common/yaml_to_json.hpp"

namespace kodrun::yaml {

// Values passed through: the node itself, or the JSON value it stands for.
inline void ReadValue(const YAML::Node& node, const std::string&, YAML::Node& out) {
    out = node;
}
inline void ReadValue(const YAML::Node& node, const std::string&, nlohmann::ordered_json& out) {
    out = YamlToJson(node);
}

template <typename T>
void ReadValue(const YAML::Node& node, const std::string& key, std::optional<T>& out);
template <typename T>
void ReadValue(const YAML::Node& node, const std::string& key, std::shared_ptr<T>& out);
template <typename T>
void ReadValue(const YAML::Node& node, const std::string& key, std::vector<T>& out);
template <typename T>
void ReadValue(const YAML::Node& node, const std::string& key, std::map<std::string, T>& out);
template <fields::Record T>
void ReadValue(const YAML::Node& node, const std::string& key, T& out);

template <typename T>
void ReadValue(const YAML::Node& node, const std::string& key, std::optional<T>& out) {
    T value{};
    ReadValue(node, key, value);
    out = std::move(value);
}

// A record held by reference is always made, so no list ever holds an empty reference.
template <typename T>
void ReadValue(const YAML::Node& node, const std::string& key, std::shared_ptr<T>& out) {
    auto value = std::make_shared<T>();
    ReadValue(node, key, *value);
    out = std::move(value);
}

// Null is the empty list; the list's key names its items in errors. A faulty item is not added.
template <typename T>
void ReadValue(const YAML::Node& node, const std::string& key, std::vector<T>& out) {
    const bool given = node.IsDefined() && !node.IsNull();
    if (given && !node.IsSequence()) Throw(node, "cannot read key '" + key + "' as a list");
    out.clear();
    if (!given) return;
    out.reserve(node.size());
    for (const auto& item : node) {
        T value{};
        ReadValue(item, key, value);
        out.push_back(std::move(value));
    }
}

// Entries under their text keys; null is the empty mapping.
template <typename T>
void ReadValue(const YAML::Node& node, const std::string& key, std::map<std::string, T>& out) {
    if (!node.IsDefined() || node.IsNull()) return;
    if (!node.IsMap()) Throw(node, "cannot read " + key + " as a mapping");
    for (const auto& entry : node) {
        T value{};
        ReadValue(entry.second, key, value);
        out[ScalarText(entry.first, key)] = std::move(value);
    }
}

template <typename Field, typename T>
void ReadField(const YAML::Node& map, const Field& field, T& record) {
    if constexpr (Field::kReadByItsOwn) {
        field.read(map, record);
        return;
    } else {
        if (!field.InFiles()) return;
        const auto given = [](const YAML::Node& node) { return node.IsDefined() && !node.IsNull(); };
        const YAML::Node node = Child(map, field.key);
        if (given(node)) {
            ReadValue(node, field.key, record.*(field.member));
            return;
        }
        if (!field.also_key) return;
        const YAML::Node second = Child(map, field.also_key);
        if (given(second)) ReadValue(second, field.also_key, record.*(field.member));
    }
}

template <fields::Record T>
void ReadValue(const YAML::Node& node, const std::string&, T& out) {
    fields::VisitEntries<T>([&](const auto& entry) {
        using Entry = std::remove_cvref_t<decltype(entry)>;
        if constexpr (std::is_same_v<Entry, fields::MustBeMapping>) {
            RequireMap(node, entry.what);
        } else if constexpr (fields::kIsField<Entry>) {
            ReadField(node, entry, out);
        } else {
            static_assert(fields::kIsCheck<Entry>, "an entry the YAML reader does not know");
            entry.check(node, out);
        }
    });
}

// Fills a record from its node; on a DecodeError the record keeps what was read before the fault.
template <fields::Record T>
void DecodeInto(const YAML::Node& node, T& record) {
    ReadValue(node, std::string(), record);
}

// A whole record from its node, as ReadYamlFile and Decode take it.
template <fields::Record T>
T DecodeRecord(const YAML::Node& node) {
    T record{};
    DecodeInto(node, record);
    return record;
}

}  // namespace kodrun::yaml

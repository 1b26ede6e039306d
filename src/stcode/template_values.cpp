/*
 * Converts JSON and YAML values into the Value type that templates read. A JSON array or object
 * becomes a view, the node's address with a table of functions, and its children are converted
 * only when they are asked for. The owner is handed down through these calls to nested views and
 * strings. YAML is instead walked recursively and converted whole in one call.
 */
#include "stcode/template_values.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kodrun::templating {
namespace {

using Json = nlohmann::ordered_json;

// The pointer must be the one ToValue stored with the view, the address of a Json node; the cast
// cannot check that.
const Json& AsJson(const void* json) {
    return *static_cast<const Json*>(json);
}

struct JsonListOps {
    static std::size_t Size(const void* list) { return AsJson(list).size(); }
    // Indexing yields a reference into the array itself, so a nested view points at the stored
    // element and not at a temporary. The index is not checked here and must be below Size.
    static Value At(const void* list, std::size_t index, const Owner& owner, bool is_mutable) {
        return ValueConverter<Json>::ToValue(AsJson(list)[index], owner, is_mutable);
    }
    static constexpr ListOps kOps{&Size, &At};
};

struct JsonMapOps {
    static std::size_t Size(const void* map) { return AsJson(map).size(); }
    static bool Find(const void* map, std::string_view key, std::size_t, const Owner& owner, bool is_mutable,
                     Value& out) {
        const Json& object = AsJson(map);
        // An ordered_json object keeps its members in a sequence, so this lookup scans them one
        // after another. On a miss, out is left untouched.
        const auto found = object.find(std::string(key));
        if (found == object.end()) return false;
        out = ValueConverter<Json>::ToValue(found.value(), owner, is_mutable);
        return true;
    }
    static void Entries(const void* map, const Owner& owner, bool is_mutable, MapEntries& out) {
        const Json& object = AsJson(map);
        for (auto entry = object.begin(); entry != object.end(); ++entry) {
            out.emplace_back(entry.key(), ValueConverter<Json>::ToValue(entry.value(), owner, is_mutable));
        }
        // ordered_json iterates in insertion order, so {"b": 1, "a": 2} would list b first;
        // sorting makes the listing follow the keys, whatever order the members were added in.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    static constexpr MapOps kOps{&Size, &Find, &Entries};
};

}  // namespace

// The view is read-only: templates never change a pass-through value.
Value ValueConverter<Json>::ToValue(const Json& json, const Owner& owner, bool /*is_mutable*/) {
    switch (json.type()) {
        case Json::value_t::boolean:
            return Value(json.get<bool>());
        case Json::value_t::number_integer:
            return Value(json.get<std::int64_t>());
        // The JSON parser stores a non-negative integer as unsigned, so 5 arrives here and -5 in
        // the case above. Numbers up to 9223372036854775807 are turned into int64 so that both
        // have the same type; only larger ones stay unsigned.
        case Json::value_t::number_unsigned: {
            const auto number = json.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return Value(static_cast<std::int64_t>(number));
            }
            return Value(number);
        }
        case Json::value_t::number_float:
            return Value(json.get<double>());
        case Json::value_t::string:
            return Value::StringRef(json.get_ref<const std::string&>(), owner);
        case Json::value_t::array:
            // The view holds the address of json, so the node must stay in place and alive as long
            // as the view is used.
            return Value::ListRef(&json, &JsonListOps::kOps, owner, false);
        case Json::value_t::object:
            return Value::MapRef(&json, &JsonMapOps::kOps, owner, false);
        default:
            return Value::Null();
    }
}

Value ValueConverter<YAML::Node>::ToValue(const YAML::Node& node, const Owner& owner, bool is_mutable) {
    switch (node.Type()) {
        case YAML::NodeType::Scalar:
            // Scalar() is the bare text, so 10 and "10" in the file give the same value.
            return Value(node.Scalar());
        case YAML::NodeType::Sequence: {
            std::vector<Value> items;
            items.reserve(node.size());
            for (const YAML::Node& item : node) items.push_back(ToValue(item, owner, is_mutable));
            return Value::List(std::move(items));
        }
        case YAML::NodeType::Map: {
            ValueMap entries;
            for (const auto& entry : node) {
                // A key that is itself a list or a map has no scalar text, so its YAML dump serves
                // as the key.
                const std::string key =
                    entry.first.IsScalar() ? entry.first.Scalar() : YAML::Dump(entry.first);
                // When two keys give the same text, the later entry replaces the earlier one.
                entries.insert_or_assign(key, ToValue(entry.second, owner, is_mutable));
            }
            return Value::Map(std::move(entries));
        }
        // A key with nothing after its colon is a null node and ends here, not as an empty text.
        default:
            return Value::Null();
    }
}

}  // namespace kodrun::templating

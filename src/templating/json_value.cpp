#include "templating/json_value.hpp"

#include <nlohmann/json.hpp>

#include "common/json_depth.hpp"

namespace kodrun::templating {
namespace {

// Deeper data would make conversion and printing recurse too far.
constexpr int kMaxJsonDepth = kMaxJsonNesting;

Result<Value> Convert(const nlohmann::json& json, int depth) {
    if (depth > kMaxJsonDepth) return fail("JSON data nested deeper than {} levels", kMaxJsonDepth);
    switch (json.type()) {
        case nlohmann::json::value_t::null:
            return Value::Null();
        case nlohmann::json::value_t::boolean:
            return Value(json.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return Value(json.get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned: {
            auto u = json.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(INT64_MAX)) return Value(static_cast<std::int64_t>(u));
            return Value(u);
        }
        case nlohmann::json::value_t::number_float:
            return Value(json.get<double>());
        case nlohmann::json::value_t::string:
            return Value(json.get_ref<const std::string&>());
        case nlohmann::json::value_t::array: {
            std::vector<Value> items;
            items.reserve(json.size());
            for (const auto& item : json) {
                auto converted = Convert(item, depth + 1);
                if (!converted) return converted;
                items.push_back(std::move(*converted));
            }
            return Value::List(std::move(items));
        }
        case nlohmann::json::value_t::object: {
            ValueMap entries;
            for (const auto& [key, item] : json.items()) {
                auto converted = Convert(item, depth + 1);
                if (!converted) return converted;
                entries.insert_or_assign(key, std::move(*converted));
            }
            return Value::Map(std::move(entries));
        }
        default:
            return fail("JSON value of type {} is not supported", json.type_name());
    }
}

}  // namespace

Result<Value> ValueFromJson(const nlohmann::json& json) {
    auto value = Convert(json, 0);
    if (!value) return value;
    return value->Settled();
}

Result<Value> ParseJsonValue(std::string_view text) {
    if (NestsDeeperThan(text)) return fail("JSON data nested deeper than {} levels", kMaxJsonNesting);
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        return fail("invalid JSON: {}", e.what());
    }
    return ValueFromJson(json);
}

}  // namespace kodrun::templating

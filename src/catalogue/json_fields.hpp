#pragma once
// The few rules by which records are written as JSON: every field is written in record order, except those
// left out when empty or absent; optional fields without that rule are written as null when absent.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kodrun::catalogue::json_field {

using Json = nlohmann::ordered_json;

inline void OmitEmpty(Json& j, const char* key, const std::string& text) {
    if (!text.empty()) j[key] = text;
}

inline void OmitZero(Json& j, const char* key, int number) {
    if (number != 0) j[key] = number;
}

template <typename T>
void OmitAbsent(Json& j, const char* key, const std::optional<T>& value) {
    if (value) j[key] = *value;
}

template <typename T>
void OrNull(Json& j, const char* key, const std::optional<T>& value) {
    j[key] = value ? Json(*value) : Json(nullptr);
}

// Records held by reference: an empty reference is written as null.
template <typename T>
Json List(const std::vector<std::shared_ptr<T>>& list) {
    Json out = Json::array();
    for (const auto& item : list) out.push_back(item ? Json(*item) : Json(nullptr));
    return out;
}

template <typename T>
Json List(const std::vector<T>& list) {
    Json out = Json::array();
    for (const auto& item : list) out.push_back(Json(item));
    return out;
}

template <typename T>
Json Value(const T& value) {
    return Json(value);
}

template <typename T>
Json Value(const std::vector<T>& list) {
    return List(list);
}

// std::map iterates in ascending byte order, the order maps are written in.
template <typename T>
Json Map(const std::map<std::string, T>& map) {
    Json out = Json::object();
    for (const auto& [key, value] : map) out[key] = Value(value);
    return out;
}

template <typename T>
void OmitEmpty(Json& j, const char* key, const std::vector<T>& list) {
    if (!list.empty()) j[key] = List(list);
}

template <typename T>
void OmitEmpty(Json& j, const char* key, const std::map<std::string, T>& map) {
    if (!map.empty()) j[key] = Map(map);
}

}  // namespace kodrun::catalogue::json_field

#pragma once
// Writing and reading records as JSON by their field tables (common/field_table.hpp). Encoding writes
// the fields in table order under their JSON keys and leaves out the empty ones marked so; absent
// optional values that are not left out are written as null. Decoding reads every field it can and notes
// the first one it cannot, so that a partly broken document still yields what it holds.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/field_table.hpp"
#include "common/result.hpp"

namespace kodrun::json_fields {

using Json = nlohmann::ordered_json;

// Empty for the omission rule -----------------------------------------------------------------------

inline bool IsEmpty(const std::string& value) {
    return value.empty();
}
inline bool IsEmpty(bool value) {
    return !value;
}
inline bool IsEmpty(int value) {
    return value == 0;
}
inline bool IsEmpty(int64_t value) {
    return value == 0;
}
inline bool IsEmpty(uint64_t value) {
    return value == 0;
}
inline bool IsEmpty(float value) {
    return value == 0;
}
inline bool IsEmpty(const Json& value) {
    return value.is_null();
}
template <typename T>
bool IsEmpty(const std::optional<T>& value) {
    return !value;
}
template <typename T>
bool IsEmpty(const std::vector<T>& value) {
    return value.empty();
}
template <typename T>
bool IsEmpty(const std::map<std::string, T>& value) {
    return value.empty();
}

// Encoding ------------------------------------------------------------------------------------------

inline Json ToJson(const std::string& value) {
    return value;
}
inline Json ToJson(bool value) {
    return value;
}
inline Json ToJson(int value) {
    return value;
}
inline Json ToJson(int64_t value) {
    return value;
}
inline Json ToJson(uint64_t value) {
    return value;
}
// The fewest digits that read back to the single-precision value (0.1f as 0.1, not as the double
// nearest to the float).
Json ToJson(float value);
inline Json ToJson(const Json& value) {
    return value;
}
template <fields::Record T>
Json ToJson(const T& record);
template <typename T>
Json ToJson(const std::optional<T>& value);
template <typename T>
Json ToJson(const std::shared_ptr<T>& value);
template <typename T>
Json ToJson(const std::vector<T>& list);
template <typename T>
Json ToJson(const std::map<std::string, T>& map);

template <typename T>
Json ToJson(const std::optional<T>& value) {
    return value ? ToJson(*value) : Json(nullptr);
}

template <typename T>
Json ToJson(const std::shared_ptr<T>& value) {
    return value ? ToJson(*value) : Json(nullptr);
}

template <typename T>
Json ToJson(const std::vector<T>& list) {
    Json out = Json::array();
    for (const auto& element : list) out.push_back(ToJson(element));
    return out;
}

// std::map iterates in ascending byte order, the order maps are written in.
template <typename T>
Json ToJson(const std::map<std::string, T>& map) {
    Json out = Json::object();
    for (const auto& [key, value] : map) out[key] = ToJson(value);
    return out;
}

template <fields::Record T>
Json ToJson(const T& record) {
    Json out = Json::object();
    fields::VisitFields<T>([&](const auto& field) {
        if (!field.InFiles()) return;
        const auto& value = record.*(field.member);
        if (field.omit == fields::Omit::WhenEmpty && IsEmpty(value)) return;
        out[field.JsonKey()] = ToJson(value);
    });
    return out;
}

// Decoding ------------------------------------------------------------------------------------------
// Null leaves a field as it is; a value of the wrong kind is noted and leaves it as it is too. Values are
// moved out of the parsed document, which is left hollow.

// Where a value sits in the document, rendered only when a problem is reported.
struct Where {
    const Where* parent = nullptr;
    std::string_view key;
    size_t index = 0;
    bool is_index = false;

    std::string Text() const {
        std::string prefix = parent ? parent->Text() : std::string();
        if (is_index) return fmt::format("{}[{}]", prefix, index);
        return prefix.empty() ? std::string(key) : prefix + "." + std::string(key);
    }
};

// Keeps the first problem met while decoding.
struct Problems {
    std::optional<Error> first;
    void Add(const Where& where, std::string_view kind) {
        if (!first)
            first = Error::Of(ErrorKind::InvalidInput,
                              fmt::format("cannot read key '{}' as {}", where.Text(), kind));
    }
};

// Numbers of passed-through values are doubles, whatever their JSON form. Walked without recursion: the
// nesting depth of a document is its sender's choice.
inline void NumberToDouble(Json& value) {
    if (value.is_number_unsigned())
        value = static_cast<double>(value.get<uint64_t>());
    else if (value.is_number_integer())
        value = static_cast<double>(value.get<int64_t>());
}

inline void NumbersToDouble(Json& root) {
    if (!root.is_structured()) {
        NumberToDouble(root);
        return;
    }
    std::vector<Json*> pending{&root};
    while (!pending.empty()) {
        Json& value = *pending.back();
        pending.pop_back();
        if (value.is_structured()) {
            for (auto& element : value) pending.push_back(&element);
        } else {
            NumberToDouble(value);
        }
    }
}

inline void FromJson(Json& json, std::string& out, const Where& where, Problems& problems) {
    if (json.is_string())
        out = json.get<std::string>();
    else if (!json.is_null())
        problems.Add(where, "text");
}

inline void FromJson(Json& json, bool& out, const Where& where, Problems& problems) {
    if (json.is_boolean())
        out = json.get<bool>();
    else if (!json.is_null())
        problems.Add(where, "boolean");
}

inline void FromJson(Json& json, int64_t& out, const Where& where, Problems& problems) {
    if (json.is_number())
        out = json.is_number_float() ? static_cast<int64_t>(json.get<double>()) : json.get<int64_t>();
    else if (!json.is_null())
        problems.Add(where, "integer");
}

inline void FromJson(Json& json, Json& out, const Where&, Problems&) {
    out = std::move(json);
    NumbersToDouble(out);
}

template <fields::Record T>
void FromJson(Json& json, T& out, const Where& where, Problems& problems);
template <typename T>
void FromJson(Json& json, std::optional<T>& out, const Where& where, Problems& problems);
template <typename T>
void FromJson(Json& json, std::vector<T>& out, const Where& where, Problems& problems);

template <typename T>
void FromJson(Json& json, std::optional<T>& out, const Where& where, Problems& problems) {
    if (json.is_null()) return;
    T value{};
    FromJson(json, value, where, problems);
    out = std::move(value);
}

// Elements that cannot be read keep their place as empty values, so positions stay meaningful.
template <typename T>
void FromJson(Json& json, std::vector<T>& out, const Where& where, Problems& problems) {
    if (json.is_null()) return;
    if (!json.is_array()) {
        problems.Add(where, "a list");
        return;
    }
    out.clear();
    out.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        out.emplace_back();
        FromJson(json[i], out.back(), Where{&where, {}, i, true}, problems);
    }
}

template <fields::Record T>
void FromJson(Json& json, T& out, const Where& where, Problems& problems) {
    if (json.is_null()) return;
    if (!json.is_object()) {
        problems.Add(where, "an object");
        return;
    }
    fields::VisitFields<T>([&](const auto& field) {
        if (!field.InFiles()) return;
        const auto found = json.find(field.JsonKey());
        if (found != json.end())
            FromJson(*found, out.*(field.member), Where{&where, field.JsonKey()}, problems);
    });
}

// A whole document: the record is reset, then filled with what the text holds.
template <fields::Record T>
Result<void> DecodeDocument(std::string_view text, T& out) {
    out = T{};
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return fail(ErrorKind::InvalidInput, "empty body");
    Json json;
    try {
        json = Json::parse(text);
    } catch (const Json::exception& e) {
        return fail(ErrorKind::InvalidInput, "body is not JSON: {}", e.what());
    }
    if (!json.is_object()) return fail(ErrorKind::InvalidInput, "body is not a JSON object");
    Problems problems;
    FromJson(json, out, Where{}, problems);
    if (problems.first) return fail(*problems.first);
    return {};
}

template <fields::Record T>
Result<std::string> EncodeDocument(const T& record) {
    try {
        return ToJson(record).dump();
    } catch (const Json::exception& e) {
        return fail(ErrorKind::Internal, "cannot encode as JSON: {}", e.what());
    }
}

}  // namespace kodrun::json_fields

#pragma once
// JSON data as template values: objects become maps, arrays lists; a number written without
// fraction or exponent becomes an integer (exact beyond 2^53), any other number a float.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "common/result.hpp"
#include "templating/value.hpp"

namespace kodrun::templating {

// A JSON null at the top is no value (like absent data); inside arrays and objects it is Null.
Result<Value> ValueFromJson(const nlohmann::json& json);

Result<Value> ParseJsonValue(std::string_view text);
// The same, the values keeping the text: its strings are read where they stand.
Result<Value> ParseOwnedJsonValue(std::string text);

}  // namespace kodrun::templating

#pragma once
// Parses and runs one template text: the output, or the error text prefixed with "error: ".
#include <string>
#include <string_view>

#include "templating/json_value.hpp"
#include "templating/template.hpp"

namespace kodrun::templating::test {

inline std::string Render(std::string_view text, const Value& data = {}, const ParseOptions& parse = {},
                          const ExecuteOptions& execute = {}) {
    auto tmpl = Parse("t", std::string(text), parse);
    if (!tmpl) return "error: " + tmpl.error().text;
    auto out = Execute(**tmpl, data, execute);
    if (!out) return "error: " + out.error().text;
    return *out;
}

// Data written as JSON, the way template authors write it for kodrunx-template.
inline Value Json(std::string_view json) {
    auto value = ParseJsonValue(json);
    return value ? *value : Value::Map({{"invalid test data", Value(value.error().text)}});
}

// One row of a table of cases: a template, its JSON data and the expected output.
struct Case {
    std::string_view text;
    std::string_view data;
    std::string_view want;
};

}  // namespace kodrun::templating::test

/*
 * Converts a YAML tree to JSON by recursion. YamlToJson follows the node's kind, keeping the order
 * of lists and mappings; a plain scalar goes to ResolvePlainScalar, which tries null, boolean,
 * integer and float in turn and falls back to the text itself.
 */
#include "common/yaml_to_json.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include <yaml-cpp/yaml.h>

#include "common/yaml_read.hpp"

namespace kodrun::yaml {
namespace {

using Json = nlohmann::ordered_json;

// True only when the whole text is one number that fits. On false, out may still hold the digits
// read so far, as 1 for "1.5".
bool IsPlainInteger(std::string_view text, int base, int64_t& out) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return error == std::errc() && end == text.data() + text.size();
}

// YAML's core schema for untagged scalars: null, booleans, integers and floats; anything else is text.
Json ResolvePlainScalar(const std::string& text) {
    if (text == "~" || text == "null" || text == "Null" || text == "NULL") return nullptr;
    if (text == "true" || text == "True" || text == "TRUE") return true;
    if (text == "false" || text == "False" || text == "FALSE") return false;
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '+' || negative)) digits.remove_prefix(1);
    // A second sign makes it text; from_chars would take the minus in "--5" as its own.
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return text;
    int64_t integer = 0;
    // Base 10 even with leading zeros, so "010" is 10. Digits past int64_t fail here and reach the
    // float branch: "9223372036854775808" becomes a double.
    if (IsPlainInteger(digits, 10, integer)) return negative ? -integer : integer;
    // "0x1F" gives 31 and "0o17" gives 15; a bare "0x" is too short and ends up as text.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'o')) {
        if (IsPlainInteger(digits.substr(2), digits[1] == 'x' ? 16 : 8, integer))
            return negative ? -integer : integer;
    }
    // from_chars would also take "inf" and "nan", which YAML writes ".inf" and ".nan" and keeps as text.
    if (std::any_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        double number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error == std::errc() && end == digits.data() + digits.size()) return negative ? -number : number;
    }
    return text;
}

}  // namespace

Json YamlToJson(const YAML::Node& node) {
    switch (node.Type()) {
        case YAML::NodeType::Sequence: {
            Json list = Json::array();
            for (const auto& element : node) list.push_back(YamlToJson(element));
            return list;
        }
        case YAML::NodeType::Map: {
            Json object = Json::object();
            // Keys are compared as text, so 1 and "1" share one entry and the later value replaces
            // the earlier.
            for (const auto& entry : node) object[ScalarText(entry.first, "key")] = YamlToJson(entry.second);
            return object;
        }
        case YAML::NodeType::Scalar:
            // Quoted or explicitly tagged text stays text.
            if (node.Tag() == "!" || node.Tag() == "tag:yaml.org,2002:str") return node.Scalar();
            return ResolvePlainScalar(node.Scalar());
        default:
            return nullptr;
    }
}

}  // namespace kodrun::yaml

/*
 * Reads scalars out of YAML nodes and reports a wrong kind by throwing DecodeError. The Get
 * overloads go through GetValue, which finds the key with Child, leaves the field alone when the
 * value is absent or null, and otherwise hands it to ReadValue for the type. Failures meet in
 * Throw, which adds the line; FileError builds the message with the path for code that catches
 * them.
 */
#include "common/yaml_read.hpp"

namespace kodrun::yaml {

void Throw(const YAML::Node& node, const std::string& message) {
    const auto mark = node.Mark();
    // Marks count lines from 0, and a node without a position has -1, for which the message goes
    // out without a line.
    if (mark.line >= 0) throw DecodeError("line " + std::to_string(mark.line + 1) + ": " + message);
    throw DecodeError(message);
}

Error FileError(const std::string& message, const std::string& path) {
    return Error::Of(ErrorKind::InvalidInput, "'" + message + "' in file '" + path + "'");
}

void RequireMap(const YAML::Node& node, const std::string& what) {
    if (!node.IsMap()) Throw(node, "cannot read " + what + " from a value that is not a mapping");
}

std::string ScalarText(const YAML::Node& node, const std::string& key) {
    if (!node.IsScalar()) Throw(node, "cannot read key '" + key + "' as text");
    // The text as written, whatever it looks like: 5 and true are read as "5" and "true".
    return node.Scalar();
}

// Only mappings have keys; a scalar or list where a record belongs is an error, not silence.
YAML::Node Child(const YAML::Node& map, const std::string& key) {
    // An absent parent (a key missing one level up) has no children either.
    if (!map.IsDefined() || map.IsNull()) return YAML::Node(YAML::NodeType::Undefined);
    if (!map.IsMap()) {
        Throw(map, "cannot read key '" + key + "' from a value that is not a mapping");
    }
    // On a const node this lookup adds nothing; a missing key gives an undefined node, which
    // callers test with IsDefined.
    return map[key];
}

namespace {

template <typename Int>
Int ReadInteger(const YAML::Node& node, const std::string& key) {
    if (!node.IsScalar()) Throw(node, "cannot read key '" + key + "' as integer");
    try {
        // Fails for text that is no number and for one out of Int's range, so 3000000000 is
        // refused for an int but read for an int64_t.
        return node.as<Int>();
    } catch (const YAML::Exception&) {
        Throw(node, "cannot read '" + node.Scalar() + "' as integer for key '" + key + "'");
    }
}

bool ReadBool(const YAML::Node& node, const std::string& key) {
    if (!node.IsScalar()) Throw(node, "cannot read key '" + key + "' as boolean");
    try {
        // yaml-cpp decides which words count, so yes, no, on and off are read as well as true and
        // false.
        return node.as<bool>();
    } catch (const YAML::Exception&) {
        Throw(node, "cannot read '" + node.Scalar() + "' as boolean for key '" + key + "'");
    }
}

}  // namespace

void ReadValue(const YAML::Node& node, const std::string& key, std::string& out) {
    out = ScalarText(node, key);
}

void ReadValue(const YAML::Node& node, const std::string& key, int64_t& out) {
    out = ReadInteger<int64_t>(node, key);
}

void ReadValue(const YAML::Node& node, const std::string& key, int& out) {
    out = ReadInteger<int>(node, key);
}

void ReadValue(const YAML::Node& node, const std::string& key, bool& out) {
    out = ReadBool(node, key);
}

namespace {

template <typename T>
void GetValue(const YAML::Node& map, const std::string& key, T& out) {
    const YAML::Node node = Child(map, key);
    if (!node.IsDefined() || node.IsNull()) return;
    ReadValue(node, key, out);
}

template <typename T>
void GetValue(const YAML::Node& map, const std::string& key, std::optional<T>& out) {
    const YAML::Node node = Child(map, key);
    if (!node.IsDefined() || node.IsNull()) return;
    // Read aside first, so that out is set only once the value has been read; a Throw leaves it as
    // it was.
    T value{};
    ReadValue(node, key, value);
    out = std::move(value);
}

}  // namespace

void Get(const YAML::Node& map, const std::string& key, std::string& out) {
    GetValue(map, key, out);
}

void Get(const YAML::Node& map, const std::string& key, std::optional<std::string>& out) {
    GetValue(map, key, out);
}

void Get(const YAML::Node& map, const std::string& key, int64_t& out) {
    GetValue(map, key, out);
}

void Get(const YAML::Node& map, const std::string& key, int& out) {
    GetValue(map, key, out);
}

void Get(const YAML::Node& map, const std::string& key, bool& out) {
    GetValue(map, key, out);
}

void Get(const YAML::Node& map, const std::string& key, std::optional<bool>& out) {
    GetValue(map, key, out);
}

}  // namespace kodrun::yaml

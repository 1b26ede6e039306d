#pragma once
// Reading records from YAML: fields by exact key, absent keys leave the field as it is, a value of the
// wrong kind is an error naming key and line. Decoders throw YamlDecodeError; ReadYamlFile turns every
// failure into the "'%v' in file '%v'" error so nothing half-read is passed on.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "common/file_io.hpp"
#include "common/result.hpp"
#include "common/utf8_path.hpp"

namespace kodrun::yaml {

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "line N: message" with the node's 1-based line.
[[noreturn]] void Throw(const YAML::Node& node, const std::string& message);

// The decoder's message and the path: "'%v' in file '%v'".
Error FileError(const std::string& message, const std::string& path);

void RequireMap(const YAML::Node& node, const std::string& what);

// A scalar as text; null leaves the field unchanged.
void Get(const YAML::Node& map, const std::string& key, std::string& out);
void Get(const YAML::Node& map, const std::string& key, std::optional<std::string>& out);
void Get(const YAML::Node& map, const std::string& key, int64_t& out);
void Get(const YAML::Node& map, const std::string& key, int& out);
void Get(const YAML::Node& map, const std::string& key, bool& out);
void Get(const YAML::Node& map, const std::string& key, std::optional<bool>& out);

std::string ScalarText(const YAML::Node& node, const std::string& key);

// A value itself, met under key (which names it in errors); null is an error, as any other value that
// is not a scalar of the kind.
void ReadValue(const YAML::Node& node, const std::string& key, std::string& out);
void ReadValue(const YAML::Node& node, const std::string& key, int64_t& out);
void ReadValue(const YAML::Node& node, const std::string& key, int& out);
void ReadValue(const YAML::Node& node, const std::string& key, bool& out);

// The value under key of a mapping (undefined when absent or when the parent is null or absent); a
// parent that is a scalar or a list is an error.
YAML::Node Child(const YAML::Node& map, const std::string& key);

// A sequence node (the value of key) decoded item by item; absent or null is the empty list.
template <typename T>
std::vector<T> DecodeList(const YAML::Node& node, const std::string& key,
                          const std::function<T(const YAML::Node&)>& decode) {
    std::vector<T> out;
    if (!node.IsDefined() || node.IsNull()) return out;
    if (!node.IsSequence()) Throw(node, "cannot read key '" + key + "' as a list");
    for (const auto& item : node) out.push_back(decode(item));
    return out;
}

// A sequence of records decoded one by one; absent or null leaves the list empty.
template <typename T>
void GetList(const YAML::Node& map, const std::string& key, std::vector<T>& out,
             const std::function<T(const YAML::Node&)>& decode) {
    for (auto& item : DecodeList<T>(Child(map, key), key, decode)) out.push_back(std::move(item));
}

// An optional record; absent or null leaves it absent.
template <typename T>
void GetRecord(const YAML::Node& map, const std::string& key, std::optional<T>& out,
               const std::function<T(const YAML::Node&)>& decode) {
    const YAML::Node node = Child(map, key);
    if (!node.IsDefined() || node.IsNull()) return;
    out = decode(node);
}

// The entries of a mapping decoded one by one under their text keys; absent or null leaves the map
// empty. `what` names the mapping in errors.
template <typename T>
void GetEntries(const YAML::Node& node, const std::string& what, std::map<std::string, T>& out,
                const std::function<T(const YAML::Node&)>& decode) {
    if (!node.IsDefined() || node.IsNull()) return;
    if (!node.IsMap()) Throw(node, "cannot read " + what + " as a mapping");
    for (const auto& entry : node) out[ScalarText(entry.first, what)] = decode(entry.second);
}

// Parses text and runs decode on the root; any failure becomes FileError(message, path).
template <typename T>
Result<T> Decode(const std::string& text, const std::string& path,
                 const std::function<T(const YAML::Node&)>& decode) {
    try {
        const YAML::Node root = YAML::Load(text);
        return decode(root);
    } catch (const YAML::Exception& e) {
        return fail(FileError(e.what(), path));
    } catch (const DecodeError& e) {
        return fail(FileError(e.what(), path));
    }
}

// ReadYamlFile: the read error unchanged, or the decode error wrapped with the path.
template <typename T>
Result<T> ReadYamlFile(const std::filesystem::path& path, const std::function<T(const YAML::Node&)>& decode) {
    auto text = ReadTextFile(path);
    if (!text) return fail(text.error());
    return Decode<T>(*text, Utf8Of(path), decode);
}

}  // namespace kodrun::yaml

/*
 * Implements the queries that templates and the builder make on code model objects. Missing
 * metadata yields empty results instead of errors, so a template can ask for optional keys without
 * testing for them first.
 */
#include "stcode/code_model.hpp"

#include <algorithm>

#include "dms/dms_path.hpp"
#include "dms/value_text.hpp"
#include "stcode/declaration.hpp"

namespace kodrun::stcode {

std::string GetMetaValue(const MetaMap& meta, const std::string& key) {
    const auto found = meta.find(key);
    return found == meta.end() ? std::string() : dms::FormatAnyValue(found->second);
}

std::vector<std::string> GetMetaSlice(const MetaMap& meta, const std::string& key) {
    std::vector<std::string> texts;
    const auto found = meta.find(key);
    if (found == meta.end() || !found->second.is_array()) return texts;
    for (const dms::Any& element : found->second) texts.push_back(dms::FormatAnyValue(element));
    return texts;
}

std::string GetPrefix(const Object& object) {
    return dms::dms_path::DotFirstColon(object.Prefix);
}

std::string GetTempPrefix(const Object& object) {
    return TempPrefixOf(object.Prefix);
}

// An object without a version gives plain "gen_".
std::string GetDeclarationVersionDir(const Object& object) {
    return "gen_" + object.Version.value_or("");
}

// Sorting fixes the order in which programs list their objects, whatever order they arrive in.
// Type "Motor" with prefix "Z" comes before "Pump" with "A"; objects equal in both keep their
// order.
void SortObjects(std::vector<Object>& objects) {
    std::stable_sort(objects.begin(), objects.end(), [](const Object& a, const Object& b) {
        if (a.Name != b.Name) return a.Name < b.Name;
        return a.Prefix < b.Prefix;
    });
}

}  // namespace kodrun::stcode

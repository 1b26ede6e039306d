/*
 * Decodes the parts of library items that need more than the field table, and finds declarations
 * and items by version, object type and path. The table in the header names ReadItemParameters and
 * RequireItemTypes as its hooks for decoding. Lookups go through PLCLibs::Find to one declaration
 * and from there through its item lists. They return pointers into the stored maps and vectors,
 * which are valid only while those entries stay in place.
 */
#include "catalogue/plc_lib.hpp"

#include <algorithm>
#include <string_view>

#include <yaml-cpp/yaml.h>

#include "common/yaml_fields.hpp"

namespace kodrun::catalogue {
namespace {

PLCLibParameter DecodeParameter(const YAML::Node& node, const std::string& item_name) {
    PLCLibParameter parameter;
    if (node.IsScalar()) {
        parameter.Form = PLCLibParameter::EntryForm::Text;
        parameter.Text = node.Scalar();
        return parameter;
    }
    if (!node.IsMap())
        yaml::Throw(node, "a parameter of item '" + item_name + "' must be a text or a mapping");
    parameter.Form = PLCLibParameter::EntryForm::Map;
    const YAML::Node par_data = yaml::Child(node, "PAR_DATA");
    if (par_data.IsDefined()) {
        parameter.HasParData = true;
        if (!par_data.IsNull()) parameter.ParData = yaml::ScalarText(par_data, "PAR_DATA");
    }
    yaml::Get(node, "isInstance", parameter.IsInstance);
    yaml::Get(node, "onInstance", parameter.OnInstance);
    return parameter;
}

}  // namespace

void ReadItemParameters(const YAML::Node& node, PLCLibItem& item) {
    // Errors quote item.Name, so the name has to be read before the parameters; the field table
    // lists it first.
    yaml::GetList<PLCLibParameter>(node, "parameters", item.Parameters, [&](const YAML::Node& entry) {
        return DecodeParameter(entry, item.Name);
    });
}

// The DMS reads need the type of every item that is not ignored and of each member of its structure.
void RequireItemTypes(const YAML::Node& node, const PLCLibItem& item) {
    if (item.Ignore) return;
    if (!item.Type) yaml::Throw(node, "item '" + item.Name + "' has no 'type'");
    if (!item.Type->Variables) return;
    // The nodes are fetched again only to give the error its place in the file; members[i] is the
    // node that Variables[i] was decoded from.
    const YAML::Node members = yaml::Child(yaml::Child(node, "type"), "variables");
    for (size_t i = 0; i < item.Type->Variables->size(); ++i) {
        const PLCLibItem& member = (*item.Type->Variables)[i];
        // A member needs a type even when it is marked as ignored, unlike the item itself.
        if (!member.Type) {
            yaml::Throw(members[i], "member '" + member.Name + "' of item '" + item.Name + "' has no 'type'");
        }
    }
}

bool PLCLibItem::CheckPlatform(const std::string& platform) const {
    return !Platform || std::find(Platform->begin(), Platform->end(), platform) != Platform->end();
}

const PLCLibItem* GetVariableByName(const PLCLibItems& items, const std::string& name) {
    // The comparison is exact, and of two items with the same name the first is returned.
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const PLCLibItem& i) { return i.Name == name; });
    return found == items.end() ? nullptr : &*found;
}

const PLCLibItem* PLCLib::GetVariableByName(const std::string& name) const {
    std::string key = name;
    // An array element "Values:Values[3]" names its array item "Values".
    if (!key.empty() && key.back() == ']') {
        // For "Values:Values[3]", cutting at the last bracket leaves "Values:Values", and cutting
        // through the last colon leaves "Values".
        const auto bracket = key.rfind('[');
        if (bracket != std::string::npos) key.erase(bracket);
        const auto colon = key.rfind(':');
        if (colon != std::string::npos) key.erase(0, colon + 1);
    }
    // Outside the element form the whole path counts, so "Cmd:On" becomes "Cmd_On". An element
    // path has no colon left by now.
    std::replace(key.begin(), key.end(), ':', '_');
    // This order decides when two lists hold the same name: an input hides an output, and
    // temporaries come last.
    for (const PLCLibItems* items : {&VarIn, &VarInOut, &VarOut, &RetainVarIn, &VarTemp}) {
        if (const PLCLibItem* item = catalogue::GetVariableByName(*items, key)) return item;
    }
    return nullptr;
}

PLCLibTypes& PLCLibs::AddLibVersion(const std::string& version) {
    // A version that is already present keeps its declarations.
    return Versions[version];
}

bool PLCLibs::HasVersion(const std::string& version) const {
    return Versions.count(version) != 0;
}

const PLCLib* PLCLibs::Find(const std::string& version, const std::string& object_type) const {
    const auto types = Versions.find(version);
    if (types == Versions.end()) return nullptr;
    const auto lib = types->second.find(object_type);
    return lib == types->second.end() ? nullptr : &lib->second;
}

std::string PLCLibs::GetObjectType(const std::string& version, const std::string& object_type) const {
    const PLCLib* lib = Find(version, object_type);
    // An empty result can also mean a declaration whose type is empty; Find tells the two apart.
    return lib ? lib->General.Type : std::string();
}

Result<const PLCLibItem*> PLCLibs::GetVariable(const std::string& version, const std::string& object_type,
                                               const std::string& object_path,
                                               const std::string& path) const {
    const PLCLib* lib = Find(version, object_type);
    if (!lib) return fail(ErrorKind::InvalidInput, "{}", path);
    std::string_view item_path = path;
    // The colon belongs to the prefix, so object "Tank1" does not match the start of
    // "Tank10:Cmd:On". From "Tank1:Cmd:On" it leaves "Cmd:On", and a path without the prefix is
    // looked up as it stands.
    const std::string object_prefix = object_path + ":";
    if (item_path.substr(0, object_prefix.size()) == object_prefix)
        item_path.remove_prefix(object_prefix.size());
    const PLCLibItem* item = lib->GetVariableByName(std::string(item_path));
    if (!item) return fail(ErrorKind::InvalidInput, "{}", path);
    return item;
}

PLCLib DecodePLCLib(const YAML::Node& node) {
    // An empty file declares nothing.
    if (node.IsNull()) return {};
    return yaml::DecodeRecord<PLCLib>(node);
}

}  // namespace kodrun::catalogue

#include "catalogue/plc_lib.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

#include <yaml-cpp/yaml.h>

#include "common/yaml_read.hpp"

namespace kodrun::catalogue {
namespace {

using Json = nlohmann::ordered_json;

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
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return text;
    int64_t integer = 0;
    if (IsPlainInteger(digits, 10, integer)) return negative ? -integer : integer;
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

// Values of any YAML kind, kept as the JSON values they stand for.
Json YamlToJson(const YAML::Node& node) {
    switch (node.Type()) {
        case YAML::NodeType::Sequence: {
            Json list = Json::array();
            for (const auto& element : node) list.push_back(YamlToJson(element));
            return list;
        }
        case YAML::NodeType::Map: {
            Json object = Json::object();
            for (const auto& entry : node)
                object[yaml::ScalarText(entry.first, "key")] = YamlToJson(entry.second);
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

Attribute DecodeAttribute(const YAML::Node& node) {
    Attribute attribute;
    yaml::Get(node, "name", attribute.Name);
    yaml::Get(node, "value", attribute.Value);
    return attribute;
}

Array DecodeArray(const YAML::Node& node) {
    Array array;
    yaml::Get(node, "size", array.Size);
    yaml::GetList<Json>(node, "initialValues", array.InitialValues, YamlToJson);
    return array;
}

PLCLibItem DecodeItem(const YAML::Node& node);

Type DecodeType(const YAML::Node& node) {
    Type type;
    yaml::Get(node, "baseType", type.BaseType);
    yaml::GetRecord<Array>(node, "array", type.Array, DecodeArray);
    const YAML::Node variables = yaml::Child(node, "variables");
    if (variables.IsDefined() && !variables.IsNull()) {
        type.Variables.emplace();
        yaml::GetList<PLCLibItem>(node, "variables", *type.Variables, DecodeItem);
    }
    return type;
}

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

// The DMS reads need the type of every item that is not ignored and of each member of its structure.
void RequireTypes(const YAML::Node& node, const PLCLibItem& item) {
    if (item.Ignore) return;
    if (!item.Type) yaml::Throw(node, "item '" + item.Name + "' has no 'type'");
    if (!item.Type->Variables) return;
    const YAML::Node members = yaml::Child(yaml::Child(node, "type"), "variables");
    for (size_t i = 0; i < item.Type->Variables->size(); ++i) {
        const PLCLibItem& member = (*item.Type->Variables)[i];
        if (!member.Type) {
            yaml::Throw(members[i], "member '" + member.Name + "' of item '" + item.Name + "' has no 'type'");
        }
    }
}

PLCLibItem DecodeItem(const YAML::Node& node) {
    yaml::RequireMap(node, "a library item");
    PLCLibItem item;
    yaml::Get(node, "name", item.Name);
    yaml::Get(node, "ignore", item.Ignore);
    yaml::Get(node, "noInit", item.NoInit);
    yaml::GetRecord<Type>(node, "type", item.Type, DecodeType);
    yaml::GetList<Attribute>(node, "attribute", item.Attribute, DecodeAttribute);
    yaml::Get(node, "comment", item.Comment);
    yaml::Get(node, "protocol", item.Protocol);
    yaml::GetList<PLCLibParameter>(node, "parameters", item.Parameters, [&](const YAML::Node& entry) {
        return DecodeParameter(entry, item.Name);
    });
    const YAML::Node platforms = yaml::Child(node, "platform");
    if (platforms.IsDefined() && !platforms.IsNull()) {
        item.Platform.emplace();
        yaml::GetList<std::string>(node, "platform", *item.Platform,
                                   [](const YAML::Node& name) { return yaml::ScalarText(name, "platform"); });
    }
    RequireTypes(node, item);
    return item;
}

GlobalStruct DecodeGlobalStruct(const YAML::Node& node) {
    GlobalStruct global;
    yaml::Get(node, "structureName", global.StructureName);
    yaml::Get(node, "variableName", global.VariableName);
    return global;
}

PLCLibGeneral DecodeGeneral(const YAML::Node& node) {
    PLCLibGeneral general;
    yaml::Get(node, "description", general.Description);
    yaml::GetRecord<GlobalStruct>(node, "globalStruct", general.GlobalStruct, DecodeGlobalStruct);
    yaml::Get(node, "nonPersistent", general.NonPersistent);
    yaml::Get(node, "name", general.Name);
    yaml::Get(node, "type", general.Type);
    yaml::Get(node, "version", general.Version);
    return general;
}

}  // namespace

bool PLCLibItem::CheckPlatform(const std::string& platform) const {
    return !Platform || std::find(Platform->begin(), Platform->end(), platform) != Platform->end();
}

const PLCLibItem* GetVariableByName(const PLCLibItems& items, const std::string& name) {
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const PLCLibItem& i) { return i.Name == name; });
    return found == items.end() ? nullptr : &*found;
}

const PLCLibItem* PLCLib::GetVariableByName(const std::string& name) const {
    std::string key = name;
    // An array element "Values:Values[3]" names its array item "Values".
    if (!key.empty() && key.back() == ']') {
        const auto bracket = key.rfind('[');
        if (bracket != std::string::npos) key.erase(bracket);
        const auto colon = key.rfind(':');
        if (colon != std::string::npos) key.erase(0, colon + 1);
    }
    std::replace(key.begin(), key.end(), ':', '_');
    for (const PLCLibItems* items : {&VarIn, &VarInOut, &VarOut, &RetainVarIn, &VarTemp}) {
        if (const PLCLibItem* item = catalogue::GetVariableByName(*items, key)) return item;
    }
    return nullptr;
}

PLCLibTypes& PLCLibs::AddLibVersion(const std::string& version) {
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
    return lib ? lib->General.Type : std::string();
}

Result<const PLCLibItem*> PLCLibs::GetVariable(const std::string& version, const std::string& object_type,
                                               const std::string& object_path,
                                               const std::string& path) const {
    const PLCLib* lib = Find(version, object_type);
    if (!lib) return fail("{}", path);
    std::string_view item_path = path;
    const std::string object_prefix = object_path + ":";
    if (item_path.substr(0, object_prefix.size()) == object_prefix)
        item_path.remove_prefix(object_prefix.size());
    const PLCLibItem* item = lib->GetVariableByName(std::string(item_path));
    if (!item) return fail("{}", path);
    return item;
}

PLCLib DecodePLCLib(const YAML::Node& node) {
    PLCLib lib;
    // An empty file declares nothing.
    if (node.IsNull()) return lib;
    yaml::RequireMap(node, "a library declaration");
    lib.General = DecodeGeneral(yaml::Child(node, "general"));
    yaml::GetList<PLCLibItem>(node, "inputs", lib.VarIn, DecodeItem);
    yaml::GetList<PLCLibItem>(node, "retainInputs", lib.RetainVarIn, DecodeItem);
    yaml::GetList<PLCLibItem>(node, "inOutputs", lib.VarInOut, DecodeItem);
    yaml::GetList<PLCLibItem>(node, "outputs", lib.VarOut, DecodeItem);
    yaml::GetList<PLCLibItem>(node, "temps", lib.VarTemp, DecodeItem);
    return lib;
}

}  // namespace kodrun::catalogue

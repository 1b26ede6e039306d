/*
 * Turns DMS read answers into the values of an object, and the objects into records for Structured
 * Text. AddValue and AddArrayValue sort the answers into Values and StructureValues; the name
 * functions derive PLC names from the object's path by cutting the application's prefix and
 * turning colons into underscores. The Validate functions check those same derived names, so a
 * change to how a name is built must be made in both places. DMSObjectList runs the per-object
 * steps over its objects: parameter errors are collected, while a failed conversion ends the whole
 * run.
 */
#include "dms/dms_object.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "common/iec_identifier.hpp"
#include "common/iec_types.hpp"
#include "common/printable_text.hpp"
#include "dms/dms_path.hpp"
#include "dms/object_locator.hpp"

namespace kodrun::dms {
namespace {

// Every object's template metadata starts with this version, whatever the library version.
constexpr const char* kMetaVersion = "0.0.1";

// The cast is needed because std::isdigit is undefined for negative char values, such as bytes of
// UTF-8 text. An empty text gives false.
bool StartsWithDigit(std::string_view text) {
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0]));
}

}  // namespace

std::string Value::GetPLCVarName() const {
    std::string name = Name;
    std::replace(name.begin(), name.end(), ':', '_');
    return name;
}

// A PLC type that is not elementary is judged like an integer. For such non-text types an empty
// text or an address or link means that there is no initial value.
bool Value::HasInitialValue() const {
    if (Value.is_null()) return false;
    const std::optional<IecType> type = FindElementaryType(PLCType);
    const IecTypeKind kind = type ? type->kind : IecTypeKind::Integer;
    // Texts of these types may be empty or hold a ":" and still be their literals.
    const bool text_type = kind == IecTypeKind::String || kind == IecTypeKind::WString ||
                           kind == IecTypeKind::TimeOfDay || kind == IecTypeKind::DateAndTime;
    if (text_type) return true;
    if (Value.is_string() && Value.get_ref<const std::string&>().empty()) return false;
    return !IsAddressOrLink(Value);
}

Result<std::string> Value::Literal() const {
    return TypedLiteral(Value, PLCType);
}

// All or nothing: the first element without a literal fails the call, and the error gives its
// zero-based index. A value that is no array gives an empty list, just as an array without
// elements does.
Result<std::vector<std::string>> Value::ElementLiterals() const {
    std::vector<std::string> literals;
    if (!Array) return literals;
    for (std::size_t i = 0; i < Array->InitialValues.size(); ++i) {
        auto literal = TypedLiteral(Array->InitialValues[i], PLCType);
        if (!literal) return fail(ErrorKind::InvalidInput, "element [{}]: {}", i, literal.error().text);
        literals.push_back(std::move(*literal));
    }
    return literals;
}

// None leaves an Array set earlier in place instead of clearing it.
void Value::AddArrayInfo(const std::optional<catalogue::Array>& array) {
    if (array) Array = array;
}

std::string DMSObject::GetObjectDescription() const {
    return Description + "'" + dms_path::DotFirstColon(std::string(dms_path::WithoutFirstElement(Path))) +
           "'";
}

std::string DMSObject::GetVersion() const {
    std::string version = Version.value_or("");
    std::replace(version.begin(), version.end(), '.', '_');
    return version;
}

// With a version the result ends in a dot, ready for a name to follow: "Lib" and "1.2.3" give
// "Lib_1_2_3.". Without one the namespace comes back as it is, with no dot added.
std::string DMSObject::GetNamespaceAndVersion() const {
    if (!Version) return Namespace;
    return fmt::format("{}_{}.", Namespace, GetVersion());
}

// With the delimiter "Root:" and the PLC name "PLC1", "Root:PLC1:Area:Boiler" gives "Area:Boiler".
// The closing colon in the prefix keeps "PLC1" from matching "PLC10". A path outside the
// application is returned whole.
std::string DMSObject::PathBelowApplication() const {
    const std::string application = Delimiter + PLCName + ":";
    if (Path.compare(0, application.size(), application) == 0) return Path.substr(application.size());
    return Path;
}

std::string DMSObject::GetObjectsPrefix() const {
    std::string prefix = PathBelowApplication();
    std::replace(prefix.begin(), prefix.end(), ':', '_');
    return prefix;
}

// Files the answer under Values, or under StructureValues when in_structure is set. An answer
// tagged with a structure name but no parameter goes into both: the call for Values ends by
// calling itself once for the structure.
dms::Value DMSObject::AddValue(const DMSData& answer, bool in_structure) {
    dms::Value value;
    value.Name = answer.GetLastAKSElement(answer.TagPLCVarName());
    value.Value = answer.GetValue();
    value.DMSType = answer.GetType();
    value.IsInstance = answer.TagIsInstance();
    value.PLCType = answer.TagBaseType();
    bool file_in_structure_too = false;
    if (answer.HasTag()) {
        value.NoInit = answer.TagNoInit();
        value.AddArrayInfo(answer.Tag->Array);
        // The parameter tag wins: an answer carrying both tags is filed as a parameter and not
        // repeated under its structure.
        if (answer.GetParameterTag()) {
            value.IsParameter = true;
        } else if (answer.GetStructNameTag() && !in_structure) {
            file_in_structure_too = true;
        }
    }
    const std::optional<std::string> structure = answer.GetStructNameTag();
    if (in_structure) {
        // Values without a structure name gather under the empty key.
        StructureValues[structure.value_or("")].push_back(value);
    } else {
        Values.push_back(value);
    }
    if (file_in_structure_too) return AddValue(answer, true);
    return value;
}

// The first element of an array creates the value and returns a copy of it; later ones append to
// the stored value and return none, so that copy holds no later elements. The index in the path is
// not read: position follows the order of arrival.
std::optional<dms::Value> DMSObject::AddArrayValue(const DMSData& answer) {
    const std::string name = answer.GetAKSTill2ndLastElement();
    // Element answers come in index order; each adds its value to the array value of its item.
    const auto existing = std::find_if(Values.begin(), Values.end(),
                                       [&](const dms::Value& v) { return v.Name == name && v.Array; });
    if (existing != Values.end()) {
        existing->Array->InitialValues.push_back(answer.GetValue());
        return std::nullopt;
    }
    dms::Value value;
    value.Name = name;
    const catalogue::Array* tag_array = answer.GetArrayTag();
    // The tag's array is copied, so appending elements leaves the answer unchanged.
    value.Array = tag_array ? *tag_array : catalogue::Array{};
    value.Array->InitialValues.push_back(answer.GetValue());
    value.DMSType = answer.GetType();
    value.PLCType = answer.TagBaseType();
    if (answer.HasTag()) {
        value.NoInit = answer.TagNoInit();
        value.IsParameter = answer.GetParameterTag().has_value();
    }
    Values.push_back(value);
    return value;
}

std::vector<Error> DMSObject::SetParameterInfos(const ObjectLocator& objects,
                                                const catalogue::PLCLibs& catalogue) {
    if (!Parameters) return {};
    return Parameters->SetParameterInfos(objects, catalogue);
}

// Parameters are not included here; DMSObjectList::GetSTObjects adds them afterwards. The prefix
// keeps its colons, unlike GetObjectsPrefix.
Result<STObject> DMSObject::GetSTObject() const {
    if (!Version)
        return fail(ErrorKind::InvalidInput, "version datapoint is missing in template '{}' in path '{}'",
                    Name, Path);
    STObject object;
    object.Prefix = PathBelowApplication();
    object.Name = Name;
    object.Namespace = Namespace;
    object.Description = Description;
    object.Version = Version;
    object.Meta["version"] = kMetaVersion;
    return object;
}

Result<void> DMSObject::ValidatePath() const {
    const std::string_view rest = dms_path::WithoutFirstElement(Path);
    const std::string_view group = dms_path::FirstElement(rest);
    const std::string_view last = dms_path::LastElement(Path);
    // Empty elements would make empty PLC identifiers.
    if (group.empty() || last.empty())
        return fail(ErrorKind::InvalidInput, "path '{}' has an empty element", Path);
    if (StartsWithDigit(group)) {
        return fail(ErrorKind::InvalidInput,
                    "{} first character of path '{}' can not be number must be alphabetical", Path, group);
    }
    // Deeper paths are exempt because their last element does not begin the PLC name:
    // "PLC1:Area:2Boiler" fails, while in "PLC1:Area:Sub:2Boiler" the name is built from "Sub"
    // onwards.
    if (dms_path::CountColons(Path) <= 2 && StartsWithDigit(last)) {
        return fail(ErrorKind::InvalidInput,
                    "{} last path element's '{}' first character can not be number must be alphabetical",
                    Path, last);
    }
    return ValidatePLCNames();
}

Result<void> DMSObject::ValidatePLCNames() const {
    // "Area:Sub:Boiler" is the instance "Sub_Boiler" of the list "Area", its temporaries
    // "vl_Area_Sub_Boiler".
    const std::string below = PathBelowApplication();
    // Without a colon the whole text is the group and the instance name stays empty; it still goes
    // through the check below.
    const auto colon = below.find(':');
    std::string instance = colon == std::string::npos ? std::string() : below.substr(colon + 1);
    std::replace(instance.begin(), instance.end(), ':', '_');
    const std::pair<std::string, const char*> names[] = {
        {below.substr(0, colon), "group"},
        {instance, "object name"},
        {"vl_" + GetObjectsPrefix(), "name of its temporaries"},
    };
    for (const auto& [name, what] : names) {
        if (auto checked = CheckIecIdentifier(name, what); !checked) {
            return fail(ErrorKind::InvalidInput, "object '{}': {}", PrintableText(Path, kQuotedTextLength),
                        checked.error().text);
        }
    }
    return {};
}

// An object without a program passes. ValidatePath does not include this check, so it has to be
// called separately.
Result<void> DMSObject::ValidateProgram() const {
    if (!Program) return {};
    if (auto checked = CheckIecIdentifier(*Program, "program"); !checked) {
        return fail(ErrorKind::InvalidInput, "object '{}' point 'Program': {}",
                    PrintableText(Path, kQuotedTextLength), checked.error().text);
    }
    return {};
}

// Names compare byte by byte, so "Boiler10" comes before "Boiler2" and capitals before small
// letters.
void DMSObjectList::SortFirstByObjectAndSecondPath() {
    std::stable_sort(Objects.begin(), Objects.end(), [](const DMSObjectPtr& a, const DMSObjectPtr& b) {
        if (a->Name != b->Name) return a->Name < b->Name;
        return a->Path < b->Path;
    });
}

// The first match in list order wins, so sorting can change the result if several objects contain
// the path.
DMSObjectPtr DMSObjectList::GetObjectByPath(std::string_view path) const {
    for (const DMSObjectPtr& object : Objects) {
        if (PathLiesIn(*object, path)) return object;
    }
    return nullptr;
}

// Goes on after an object with errors, so one run reports those of the whole list.
std::vector<Error> DMSObjectList::SetParameterInfos(const ObjectLocator& objects,
                                                    const catalogue::PLCLibs& catalogue) {
    std::vector<Error> errors;
    for (const DMSObjectPtr& object : Objects) {
        for (Error& error : object->SetParameterInfos(objects, catalogue)) errors.push_back(std::move(error));
    }
    return errors;
}

// The first object that cannot be converted, for instance for want of a version, fails the whole
// list. Results keep the order of Objects.
Result<std::vector<STObject>> DMSObjectList::GetSTObjects() const {
    std::vector<STObject> out;
    out.reserve(Objects.size());
    for (const DMSObjectPtr& object : Objects) {
        auto converted = object->GetSTObject();
        if (!converted) return fail(converted.error());
        if (object->Parameters) object->Parameters->GetParameters(*converted);
        out.push_back(std::move(*converted));
    }
    return out;
}

}  // namespace kodrun::dms

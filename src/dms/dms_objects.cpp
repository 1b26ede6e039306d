// Filing DMS answers into the object map. Every lookup goes by key, so filing a whole plant stays linear
// in the number of answers.
#include <fmt/format.h>

#include "dms/dms_object.hpp"
#include "dms/dms_path.hpp"
#include "dms/object_locator.hpp"

namespace kodrun::dms {
namespace {

// The object a structure member answer belongs to: its item path without the structure's part. The
// structure item "St_Val" is read below "<object>:St:Val", so the part may span several elements.
std::string StructureOwnerPath(const std::string& item_path, const std::string& structure) {
    // The leading ":" ties the match to a whole element: with "St_Val" the part is ":St:Val", so
    // "Area:Pump:St:Val" gives "Area:Pump", while "Area:PumpSt:Val" does not match.
    const std::string part = ":" + dms_path::VariableToPathPart(structure);
    if (item_path.size() > part.size() &&
        item_path.compare(item_path.size() - part.size(), part.size(), part) == 0) {
        return item_path.substr(0, item_path.size() - part.size());
    }
    // When the path does not end in the structure's part, the owner is taken to be one element up.
    return std::string(dms_path::WithoutLastElements(item_path, 1));
}

}  // namespace

void DMSObjects::Append(DMSObjectPtr object) {
    // The object must not be null, as its path is read here. A later change of Path does not move
    // it to another key.
    const std::string key = object->Path;
    Items[key].Objects.push_back(std::move(object));
}

DMSObjectPtr DMSObjects::GetObject(std::string_view key) const {
    const auto found = Items.find(key);
    // A key with an empty list counts as not found, which keeps front() from being called on an
    // empty vector.
    if (found == Items.end() || found->second.Objects.empty()) return nullptr;
    return found->second.Objects.front();
}

DMSObjectPtr DMSObjects::GetArrayObject(std::string_view path) const {
    // The index is tested for presence, not for its value, so element [0] passes too.
    if (path.find(':') == std::string_view::npos || !dms_path::SingleIndex(path)) return nullptr;
    return GetObject(dms_path::WithoutLastElements(path, 2));
}

Result<void> DMSObjects::AddObject(const DMSData& answer) {
    // Owners are tried in a fixed order: the plain item's object, the array's object, then what
    // the tag says. The first object found ends the search.
    const std::string item_owner = answer.GetAKSWithoutLastElement(answer.TagPLCVarName());
    if (const DMSObjectPtr object = GetObject(item_owner)) {
        // A parameter is filed twice, as a value and as a link. If AddParameters fails, the value
        // stays filed.
        if (object->AddValue(answer, false).IsParameter) return AddParameters(answer);
        return {};
    }
    if (const auto element = answer.IsArray()) {
        if (const DMSObjectPtr object = GetObject(element->ObjectPath)) {
            // Only the first element returns a value, so an array parameter is passed on once and
            // not for every element.
            const auto value = object->AddArrayValue(answer);
            if (value && value->IsParameter) return AddParameters(answer);
            return {};
        }
    }
    if (!answer.HasTag()) return {};
    if (answer.GetParameterTag()) return AddParameters(answer);
    if (const auto structure = answer.GetStructNameTag()) {
        if (const DMSObjectPtr object = GetObject(StructureOwnerPath(item_owner, *structure))) {
            if (object->AddValue(answer, true).IsParameter) return AddParameters(answer);
        }
    }
    return {};
}

Result<void> DMSObjects::AddParameters(const DMSData& answer) {
    const std::string& path = answer.GetPath();
    // This comes before the tag check, so an answer without value is skipped quietly even when it
    // has no tag.
    if (!answer.HasValue()) return {};
    if (!answer.HasTag()) {
        return fail(ErrorKind::MissingTag, "subobject of path '{}' is missing parameter Tag", path);
    }
    // Of text values only those that can be a link, an address or a constant are parameters.
    if (answer.IsType("string") &&
        !(answer.ValueContains({":", "%I", "%Q", "%M", "."}) || answer.ValueIsNumber())) {
        return {};
    }
    DMSObjectPtr owner;
    // The nearest object wins: for "Area:Pump:Cmd:On" the keys tried are "Area:Pump:Cmd",
    // "Area:Pump" and "Area", stopping at the first hit.
    for (size_t up = 1; up <= 3 && !owner; ++up) owner = GetObject(dms_path::WithoutLastElements(path, up));
    if (!owner) return fail(ErrorKind::NotFound, "object path parameter last occurence '{}' not found", path);
    auto comment = GetComment(answer);
    if (!comment) return fail(comment.error());
    // Owner and comment are settled first, so their failures are reported even for an answer whose
    // tag names no parameter kind.
    if (!answer.GetParameterTag()) return {};
    // Created with the first link, so an object without links keeps Parameters unset.
    if (!owner->Parameters) owner->Parameters.emplace();
    return owner->Parameters->AddParameter(answer, *comment);
}

Result<void> DMSObjects::AddProgram(const DMSData& answer) {
    const std::string object_path(dms_path::WithoutLastElements(answer.GetPath(), 1));
    // The list is looked up directly instead of through GetObject, because a path held by several
    // objects must fail rather than set the program of the first alone.
    const auto found = Items.find(object_path);
    if (found == Items.end() || found->second.Objects.empty())
        return fail(ErrorKind::NotFound, "object path '{}' not found", object_path);
    if (found->second.Objects.size() > 1)
        return fail(ErrorKind::InvalidInput, "error path '{}'exists multiple times", object_path);
    // An empty text passes and is stored; GetObjectsByProgram is what rejects it later.
    if (!answer.GetValue().is_string()) {
        return fail(ErrorKind::InvalidInput, "datapoint '{}' type '{}' is not a text", answer.GetPath(),
                    AnyTypeName(answer.GetValue()));
    }
    found->second.Objects.front()->Program = answer.GetValue().get<std::string>();
    return {};
}

Result<std::string> DMSObjects::GetComment(const DMSData& answer) const {
    auto text = answer.GetValueAsString();
    if (!text) return fail(text.error());
    if (const DMSObjectPtr object = GetObject(*text)) return object->GetObjectDescription();
    // The value may name a point of an object instead of the object itself: "Area:Pump:Out" gives
    // the description of "Area:Pump".
    if (const DMSObjectPtr object = GetObject(dms_path::WithoutLastElements(*text, 1))) {
        return object->GetObjectDescription();
    }
    if (const DMSObjectPtr object = GetArrayObject(*text)) return object->GetObjectDescription();
    // Addresses and constants point to no object.
    return std::string();
}

std::vector<Error> DMSObjects::SetParameterInfos(const catalogue::PLCLibs& catalogue) {
    // One locator made from the whole map serves every list, so it is not rebuilt for each key.
    const ObjectLocator locator(*this);
    std::vector<Error> errors;
    for (auto& [key, list] : Items) {
        for (Error& error : list.SetParameterInfos(locator, catalogue)) errors.push_back(std::move(error));
    }
    return errors;
}

}  // namespace kodrun::dms

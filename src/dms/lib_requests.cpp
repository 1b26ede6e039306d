#include "dms/lib_requests.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "common/json_direct.hpp"
#include "common/text_case.hpp"

namespace kodrun::dms {
namespace {

using catalogue::PLCLibItem;
using catalogue::PLCLibParameter;

// "Cmd_On" names the data point "Cmd:On".
std::string ToPathElement(std::string name) {
    std::replace(name.begin(), name.end(), '_', ':');
    return name;
}

// "A:Cmd:On" gives "A:Cmd"; a path of a single element gives an empty text.
std::string WithoutLastElement(const std::string& path) {
    const auto colon = path.rfind(':');
    return colon == std::string::npos ? std::string() : path.substr(0, colon);
}

// An in/out is bound to a variable in every call and has no initial value of its own: its read value
// is kept, but marked as no initial value.
bool IsInOut(const std::string& variable_kind) {
    return variable_kind == variable_kind::kInOut;
}

Result<const catalogue::Type*> TypeOf(const PLCLibItem& item, const std::string& object_path) {
    if (!item.Type)
        return fail(ErrorKind::InvalidInput, "library item '{}' of object '{}' has no type", item.Name,
                    object_path);
    return &*item.Type;
}

// Makes one read per entry, in list order. The order matters, because a text entry starts a fresh
// tag and path while a map entry changes only parts of the current ones.
void AppendParameters(const PLCLibItem& item, const std::string& path, const std::string& variable_kind,
                      const Tag& tag, const ReadSink& out) {
    // One tag and one request path carry over from entry to entry: a map entry refines what the
    // entries before it set.
    Tag parameter_tag;
    parameter_tag.PLCVarName = tag.PLCVarName;
    std::string request_path;
    for (const PLCLibParameter& entry : item.Parameters) {
        if (entry.Form == PLCLibParameter::EntryForm::Text) {
            // PAR_DATA is read from the item's own point, any other kind from a child point:
            // "A:Cmd" with "PAR_IN" reads "A:Cmd:PAR_IN".
            request_path = entry.Text == "PAR_DATA" ? path : path + ":" + entry.Text;
            // Starting anew drops the instance flags that map entries set for the parameter
            // before.
            parameter_tag = Tag{};
            parameter_tag.Path = path;
            parameter_tag.BaseType = AsciiLower(tag.BaseType);
            parameter_tag.PLCVarName = tag.PLCVarName;
            parameter_tag.Parameter = entry.Text;
            parameter_tag.VariableType = variable_kind;
        } else {
            parameter_tag.BaseType = AsciiLower(tag.BaseType);
            if (entry.HasParData) {
                // The parameter lives in a sibling point of the item.
                request_path = WithoutLastElement(path);
                // With the path "A:Cmd:On", a ParData of "Off" reads "A:Cmd:Off"; without a
                // ParData text the parent "A:Cmd" itself is read.
                if (entry.ParData) request_path += ":" + *entry.ParData;
                // The tag keeps the item's own path although the read goes to the sibling, so the
                // answer is still filed under the item.
                parameter_tag.Path = path;
                parameter_tag.Parameter = "PAR_DATA";
                parameter_tag.VariableType = variable_kind;
            }
            // The flags are only ever switched on here; they stay set for the following map
            // entries until a text entry resets the tag.
            if (entry.IsInstance) parameter_tag.IsInstance = true;
            if (entry.OnInstance) parameter_tag.OnInstance = true;
        }
        out(request_path, parameter_tag);
    }
}

void AppendArray(const PLCLibItem& item, const catalogue::Type& type, const std::string& object_path,
                 const std::string& variable_kind, bool parameters_only, const ReadSink& out) {
    Tag tag;
    // All elements share this tag with the object's path, so the element index appears only in the
    // path of the read.
    tag.Path = object_path;
    tag.BaseType = AsciiLower(type.BaseType);
    tag.PLCVarName = item.Name;
    tag.NoInit = IsInOut(variable_kind);
    // A size of zero makes no reads at all, not even for parameters.
    for (int64_t index = 0; index < type.Array->Size; ++index) {
        // Unlike the other item forms, the name keeps its underscores: "Set_Points" in "A" is read
        // at "A:Set_Points:Set_Points[0]", not below "A:Set".
        std::string element_path = fmt::format("{}:{}:{}[{}]", object_path, item.Name, item.Name, index);
        if (!parameters_only) out(element_path, tag);
        AppendParameters(item, element_path, variable_kind, tag, out);
    }
}

Result<void> AppendStructure(const PLCLibItem& item, const catalogue::Type& type,
                             const std::string& object_path, const std::string& variable_kind,
                             bool parameters_only, const ReadSink& out) {
    // Members are read as they are: no platform or ignore filter, no array expansion.
    for (const PLCLibItem& member : *type.Variables) {
        if (!member.Type) {
            return fail(ErrorKind::InvalidInput,
                        "member '{}' of library item '{}' of object '{}' has no type", member.Name, item.Name,
                        object_path);
        }
        const std::string member_path =
            fmt::format("{}:{}:{}", object_path, ToPathElement(item.Name), ToPathElement(member.Name));
        Tag tag;
        tag.Path = member_path;
        tag.BaseType = AsciiLower(member.Type->BaseType);
        tag.PLCVarName = member.Name;
        tag.StructName = item.Name;
        tag.NoInit = member.NoInit || IsInOut(variable_kind);
        if (!parameters_only) out(member_path, tag);
        AppendParameters(member, member_path, variable_kind, tag, out);
    }
    return {};
}

Result<void> AppendItem(const PLCLibItem& item, const std::string& object_path,
                        const std::string& variable_kind, bool parameters_only, const ReadSink& out) {
    auto type = TypeOf(item, object_path);
    if (!type) return fail(type.error());
    // The array test comes first: an item whose type has both an array and member variables is
    // read element by element, and its members are not visited.
    if ((*type)->Array) {
        AppendArray(item, **type, object_path, variable_kind, parameters_only, out);
        return {};
    }
    if ((*type)->Variables)
        return AppendStructure(item, **type, object_path, variable_kind, parameters_only, out);
    const std::string item_path = fmt::format("{}:{}", object_path, ToPathElement(item.Name));
    Tag tag;
    tag.Path = item_path;
    tag.BaseType = AsciiLower((*type)->BaseType);
    tag.PLCVarName = item.Name;
    tag.NoInit = item.NoInit || IsInOut(variable_kind);
    if (!parameters_only) out(item_path, tag);
    AppendParameters(item, item_path, variable_kind, tag, out);
    return {};
}

Result<void> AppendItems(const catalogue::PLCLibItems& items, const std::string& object_path,
                         const std::string& variable_kind, const std::string& platform, bool parameters_only,
                         const ReadSink& out) {
    for (const PLCLibItem& item : items) {
        // Skipping comes before the type check, so an ignored item or one of another platform may
        // lack a type without failing the list.
        if (!item.CheckPlatform(platform) || item.Ignore) continue;
        if (auto added = AppendItem(item, object_path, variable_kind, parameters_only, out); !added)
            return added;
    }
    return {};
}

// Gathers the reads as records.
ReadSink Into(std::vector<ReqGet>& reads) {
    // The sink holds a reference to the vector, which must therefore outlive it.
    return [&reads](const std::string& path, const Tag& tag) { reads.push_back(MakeRead(path, tag)); };
}

}  // namespace

// Every read asks for the point's access type, which the object model files with the value.
ReqGet MakeRead(const std::string& path, const Tag& tag) {
    ReqGet read;
    read.Path = path;
    read.ShowExtInfos = Any::array({"accType"});
    read.Tag = Any(tag);
    return read;
}

// Writes the same keys and values that MakeRead puts into its record; a change to one must be made
// in the other. On false the text has been appended all the same, so the caller has to deal with
// it.
bool PutRead(std::string& out, std::string_view path, const Tag& tag) {
    out += "{\"path\":";
    bool ok = json_fields::direct::PutText(out, path);
    out += ",\"showExtInfos\":[\"accType\"],\"tag\":";
    // Put stands before the && so that the tag is written even when the path failed, which keeps
    // the object's shape complete.
    ok = json_fields::direct::Put(out, tag) && ok;
    out += '}';
    return ok;
}

ReadListEncoder::ReadListEncoder() : RequestListEncoder(Request{}, &ReqDms::Get) {}

// The read is written straight into the body. A record is built only when that fails, to hand the
// offending read to Failed.
void ReadListEncoder::Add(const std::string& path, const Tag& tag) {
    std::string* out = Next();
    if (!out || PutRead(*out, path, tag)) return;
    Failed(MakeRead(path, tag));
}

Result<void> AppendAllObjectReads(const catalogue::PLCLib& lib, const std::string& object_path,
                                  const std::string& platform, const ReadSink& out) {
    struct ListRule {
        const catalogue::PLCLibItems& items;
        const char* variable_kind;
        bool parameters_only;
    };
    // Inputs and in/outs are read with their values; for outputs and temporaries the last column
    // limits the reads to parameters.
    const ListRule rules[] = {
        {lib.VarIn, variable_kind::kInput, false},    {lib.RetainVarIn, variable_kind::kInput, false},
        {lib.VarInOut, variable_kind::kInOut, false}, {lib.VarOut, variable_kind::kOutput, true},
        {lib.VarTemp, variable_kind::kTemp, true},
    };
    for (const ListRule& rule : rules) {
        auto added =
            AppendItems(rule.items, object_path, rule.variable_kind, platform, rule.parameters_only, out);
        // The first failing list ends the run, and the lists after it are not read.
        if (!added) return added;
    }
    return {};
}

Result<std::vector<ReqGet>> GetAllObjectRequests(const catalogue::PLCLib& lib, const std::string& object_path,
                                                 const std::string& platform) {
    std::vector<ReqGet> out;
    auto added = AppendAllObjectReads(lib, object_path, platform, Into(out));
    // The reads gathered so far are dropped with the vector, so the caller gets either the full
    // list or an error.
    if (!added) return fail(added.error());
    return out;
}

Result<std::vector<ReqGet>> GetObjectRequests(const catalogue::PLCLibItems& items,
                                              const std::string& object_path,
                                              const std::string& variable_kind, const std::string& platform,
                                              bool parameters_only) {
    std::vector<ReqGet> out;
    auto added = AppendItems(items, object_path, variable_kind, platform, parameters_only, Into(out));
    if (!added) return fail(added.error());
    return out;
}

// Three outcomes must be told apart: an error when the item has no type, an empty optional when it
// is no array, and a present but empty vector for an array of size zero. Platform and ignore marks
// are not checked here.
Result<std::optional<std::vector<ReqGet>>> CheckIfArray(const PLCLibItem& item,
                                                        const std::string& object_path,
                                                        const std::string& variable_kind,
                                                        bool parameters_only) {
    auto type = TypeOf(item, object_path);
    if (!type) return fail(type.error());
    if (!(*type)->Array) return std::optional<std::vector<ReqGet>>();
    std::vector<ReqGet> out;
    AppendArray(item, **type, object_path, variable_kind, parameters_only, Into(out));
    return std::optional<std::vector<ReqGet>>(std::move(out));
}

std::vector<ReqGet> GetParameters(const PLCLibItem& item, const std::string& path,
                                  const std::string& variable_kind, const Tag& tag) {
    std::vector<ReqGet> out;
    AppendParameters(item, path, variable_kind, tag, Into(out));
    return out;
}

}  // namespace kodrun::dms

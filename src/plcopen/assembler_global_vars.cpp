// The global variable lists of the CODESYS assembler: one list per global prefix, its retain and plain
// sub-lists, and the persistence list.
#include <algorithm>

#include "common/written_time.hpp"
#include "plcopen/assembler_codesys.hpp"
#include "plcopen/vendor_names.hpp"

namespace kodrun::plcopen {
namespace {

constexpr std::string_view kPersistenceList = "PersistenceList";
constexpr std::string_view kPersistentVarsName = "PersistentVars";
constexpr std::string_view kGeneralType = "*";
constexpr std::string_view kQualifiedOnly = "qualified_only";
constexpr std::string_view kBannerNotice = "Changes are overwritten by the next generation.";

std::string Banner(const std::string& application, const WrittenTime& time) {
    return fmt::format(
        "\tThis is a automatic generated QOR global file for {} DO NOT CHANGE!!!!\n\t{} generated: {}",
        application, kBannerNotice, FormatDayMonthYear(time));
}

// Every ':' is replaced, not just the first, so "Drive:Axis:Speed" becomes "Drive_Axis_Speed".
std::string Underscored(std::string text) {
    std::replace(text.begin(), text.end(), ':', '_');
    return text;
}

// The path below the first "<prefix>:", ":" turned into "_"; empty when the path lacks it. The prefix
// is a path element and is matched as it is written.
std::string VariableName(const std::string& path, const std::string& prefix) {
    // The colon belongs to the search text, so prefix "GVL" does not match an element "GVL2". With
    // that prefix the path "GVL:Motor:Speed" gives "Motor_Speed".
    const std::string marker = prefix + ":";
    const std::size_t at = path.find(marker);
    if (at == std::string::npos) return "";
    return Underscored(path.substr(at + marker.size()));
}

// A sub-list as the mixed-attributes entry carries it; the sub-lists are made for it, so they move.
GlobalVars Bare(GlobalVars list) {
    // Only what identifies and describes a list goes; the variables and the retain and persistent
    // flags stay.
    list.name.clear();
    list.addData.reset();
    list.documentation.reset();
    return list;
}

}  // namespace

// Needs list.name to be set, because the object id is built from it. It also creates the list's
// addData, which AddGlobalVars dereferences later, so it has to run before the sub-lists are
// attached.
Result<void> PLCOpenXMLCodesys::StartGlobalList(GlobalVars& list, const std::string& application) {
    list.AddDocumentation(kXhtmlNamespace, Banner(application, stamp_.TimeWritten()));
    AddData& add_data = list.AddAddData();
    // With qualified_only, CODESYS reaches the variables only through the list name, so two lists
    // may hold variables of the same name.
    add_data.AddAttributes(DialectName(payload_path::kAttributes), kHandleImplementation,
                           {Attribute{std::string(kQualifiedOnly), ""}});
    return AddObjectId(add_data, DialectName(payload_path::kObjectId),
                       ApplicationPath(application) + "/globalVars:" + list.name);
}

Result<void> PLCOpenXMLCodesys::AddGlobalVars(const dms::DMSObjects& objects, const catalogue::PLC& plc,
                                              const std::string& application) {
    // A successful result can still hold a null resource; the lists then go into the extension
    // data of the document itself.
    Result<Resource*> resource = RequireResource("AddGlobalVars", application);
    if (!resource) return fail(resource.error());
    // Decides two things: whether objects can land in the retained sub-list at all, and whether
    // the closing persistence list is written.
    const bool persistence_list = plc.ComparePersistenceMode(std::string(kPersistenceList));

    for (const auto& [prefix, group] : objects.GetObjectsGlobalPrefix().Items) {
        GlobalVars& list = *resource != nullptr ? (*resource)->AddGlobalVar(prefix)
                                                : PLCOpenXML_->AddAddData()
                                                      .AddGlobalVars(DialectName(payload_path::kGlobalVars),
                                                                     kHandleImplementation)
                                                      .AddGlobalVar(prefix);
        if (Result<void> started = StartGlobalList(list, application); !started) return started;

        // Sorting works on a copy of the pointers, as the group is const. Name and then path as
        // keys keep the output independent of the order in which the objects were collected.
        std::vector<dms::DMSObjectPtr> sorted = group.Objects;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const dms::DMSObjectPtr& a, const dms::DMSObjectPtr& b) {
                             return a->Name != b->Name ? a->Name < b->Name : a->Path < b->Path;
                         });

        // Both sub-lists start afresh for each prefix. Only this one carries the retain and
        // persistent flags.
        GlobalVars retained;
        retained.SetRetain();
        retained.SetPersistent();
        GlobalVars plain;
        for (const dms::DMSObjectPtr& object : sorted) {
            // An object marked NonPersistent goes to the plain list even on a PLC with a
            // persistence list. Without a persistence list everything is plain and the retained
            // list stays empty.
            GlobalVars& target = persistence_list && !object->NonPersistent ? retained : plain;
            if (Result<void> added = AddGlobalObject(list, target, *object, prefix); !added) return added;
        }

        // Relies on the addData made by StartGlobalList above.
        MixedAttrsVarList& mixed = list.addData->AddMixedAttrsVarList(
            DialectName(payload_path::kMixedAttrsVarList), kHandleImplementation);
        // The retained list comes before the plain one, and an empty sub-list is not written. The
        // entry that holds them is added even when both are empty.
        if (!retained.variables.empty()) mixed.globalVars.push_back(Bare(std::move(retained)));
        if (!plain.variables.empty()) mixed.globalVars.push_back(Bare(std::move(plain)));
    }

    // This list follows the prefix lists and gets its flags, banner and id here, but no variables.
    if (persistence_list && GenerateType_ == GenerateTypePLC) {
        GlobalVars& persistent = (*resource)->AddGlobalVar(kPersistentVarsName);
        persistent.SetRetain();
        persistent.SetPersistent();
        if (Result<void> started = StartGlobalList(persistent, application); !started) return started;
    }
    return {};
}

// Puts the variable into both places: it is built inside `list`, and a finished copy goes to
// `target`, the retain or plain sub-list. An object without a usable type is logged and skipped as
// a success, so it does not end the generation.
Result<void> PLCOpenXMLCodesys::AddGlobalObject(GlobalVars& list, GlobalVars& target,
                                                const dms::DMSObject& object, const std::string& prefix) {
    const std::string name = VariableName(object.Path, prefix);
    // The dialect picks one test, not both. With skip_general_type only the type "*" is left out
    // and an empty type passes; without it only an empty type is left out and "*" passes.
    const bool left_out = dialect_.skip_general_type ? object.Type == kGeneralType : object.Type.empty();
    if (left_out) {
        server_.LogInfo(fmt::format("general type of template '{}' not found", object.Name));
        return {};
    }
    // An object "Motor" with a global struct uses the type "Motor", any other "FB_Motor", each
    // behind its namespace and version.
    const std::string type_name =
        object.GetNamespaceAndVersion() + (object.HasGlobalStruct ? object.Name : "FB_" + object.Name);
    Variable& variable = list.AddStruct(name, type_name, Namespace);
    variable.AddDocumentation(kXhtmlNamespace, object.Description);

    StructValue& value = variable.AddInitialStructValue();
    object.AddStructureValues(value);
    for (const auto& [structure, items] : object.StructureValues) {
        StructValue& members = value.AddStructToStructValue(structure);
        for (const dms::Value& item : items) {
            // Plain member dialects drop NoInit members and turn ':' in member names into '_'. The
            // others, LOGICALS among them, ignore NoInit and keep the name as it is.
            if (dialect_.plain_structure_members && item.NoInit) continue;
            const std::string member = dialect_.plain_structure_members ? Underscored(item.Name) : item.Name;
            // A value that does not fit its type is left out: the member keeps its declared default.
            if (item.Array) {
                if (auto elements = item.ElementLiterals()) members.AddStructArrayValue(member, *elements);
            } else if (item.HasInitialValue()) {
                if (auto literal = item.Literal()) members.AddStructValue(member, *literal);
            }
        }
    }
    // The copy has to come last: values added to `variable` after this line would be missing from
    // the sub-list.
    target.variables.push_back(variable);
    return {};
}

}  // namespace kodrun::plcopen

// Merging another document into this one (`AddDifference`): its extension data, the news for every
// resource (or for the document when it has none) and its project structure.
#include <algorithm>

#include "plcopen/plcopen_xml.hpp"
#include "plcopen/vendor_names.hpp"

namespace kodrun::plcopen {
namespace {

// The pointers refer to lists owned by `doc`, so the result must not outlive it. Without extension
// data the result is empty and the merges have nothing to add.
Refs<GlobalVars> ProjectGlobalVars(const PLCOpenXML& doc) {
    return doc.addData ? doc.addData->Payloads<GlobalVars>() : Refs<GlobalVars>{};
}

Refs<Library> ProjectLibraries(const PLCOpenXML& doc) {
    return doc.addData ? doc.addData->GetAllLibraries() : Refs<Library>{};
}

bool HasGlobalVarsPayload(const AddData& add_data, std::string_view name) {
    const Refs<GlobalVars> lists = add_data.Payloads<GlobalVars>();
    return std::any_of(lists.begin(), lists.end(),
                       [&](const GlobalVars* list) { return list->name == name; });
}

}  // namespace

// Lets the libraries, resources and pous already here pull what concerns them out of `other`;
// payloads of other kinds are not touched by the loop. Through Resource it reaches itself again
// for the extension data nested in a resource.
void AddData::AddNewInformation(const AddData& other) {
    for (Data& entry : data) {
        if (auto* libraries = entry.PayloadAs<Libraries>()) libraries->AddNewInformation(other);
        if (auto* resource = entry.PayloadAs<Resource>()) resource->AddNewInformation(other);
        if (auto* pou = entry.PayloadAs<Pou>()) pou->AddNewInformation(other);
    }
    // Pous already here were updated in the loop; this adds those the lookup does not find.
    AddNewPouInformation(other);
}

void AddData::AddNewPouInformation(const Refs<Pou>& pous) {
    for (const Pou* pou : pous) {
        if (LookForPou(*pou)) continue;
        AddEntry(RelativeDataName(payload_path::kPou), kHandleImplementation, *pou);
    }
}

void AddData::AddNewPouInformation(const AddData& other) {
    AddNewPouInformation(other.Payloads<Pou>());
}

void AddData::AddNewGlobalInformation(const Refs<GlobalVars>& lists) {
    for (const GlobalVars* list : lists) {
        // The payloads are collected anew for each list, so of two incoming lists with one name
        // only the first is added. A list already here is left as it is, whereas
        // Resource::AddGlobalInformation merges its variables.
        if (HasGlobalVarsPayload(*this, list->name)) continue;
        AddEntry(RelativeDataName(payload_path::kGlobalVars), kHandleImplementation, *list);
    }
}

// Named like the lists from a list: a `data` element without name and handling rule is not valid
// TC6 and would not be imported.
void AddData::AddNewGlobalInformation(const AddData& other) {
    AddNewGlobalInformation(other.Payloads<GlobalVars>());
}

Result<void> AddData::AddLibraryInformation(const Refs<Library>& libraries) {
    Libraries* own = LookForLibraries();
    // Holds even for an empty `libraries`: the element to append to must exist before the argument
    // is looked at.
    if (!own) return fail(ErrorKind::Internal, "no libraries found");
    for (const Library* library : libraries) {
        if (!own->LookForLibrary(*library)) own->AppendLibrary(*library);
    }
    return {};
}

void AddData::RecreateProjectStructure(const std::optional<Object>& source) {
    ProjectStructure rebuilt;
    Ignore(rebuilt.CreateFromObject(source, false), "without the first-round flag nothing can fail");
    // The rebuilt tree is merged by name into the existing structure; without one it is dropped,
    // as none is created here.
    if (ProjectStructure* own = GetProjectStructure()) own->AddNewStructInfo(rebuilt);
}

void AddData::RecreateProjectStructure(const Configuration& source) {
    RecreateProjectStructure(source.GetObject());
}

void AddData::RecreateProjectStructure(const PLCOpenXML& source) {
    RecreateProjectStructure(source.GetObject());
}

Result<void> AddData::RecreateProjectStructure(const AddData& other) {
    std::optional<Object> source;
    for (const Data& entry : other.data) {
        // Only a fallback, so the scan goes on: a project structure further down still takes
        // precedence, and of several resources the last one supplies the object.
        if (const auto* resource = entry.PayloadAs<Resource>()) source = resource->GetObject();
        if (const auto* structure = entry.PayloadAs<ProjectStructure>()) {
            if (ProjectStructure* own = GetProjectStructure()) {
                own->AddNewStructInfo(*structure);
                return {};
            }
        }
    }
    // Also the outcome for empty extension data, where the loop finds neither a structure nor a
    // resource.
    if (!source)
        return fail(ErrorKind::Internal,
                    "no object with GetObject() function found for recreating projectstructure");
    RecreateProjectStructure(source);
    return {};
}

Result<void> Resource::AddNewInformation(const PLCOpenXML& other) {
    AddGlobalInformation(ProjectGlobalVars(other));
    // A failure here leaves the global lists merged above in place; nothing is rolled back.
    if (auto added = AddLibraryInformation(ProjectLibraries(other)); !added) return added;
    // Pous from the other document's `types` become payloads of this resource's extension data;
    // the document-level merge puts them into its own `types` instead.
    AddAddData().AddNewPouInformation(RefsOf(other.types.pous.pous));
    return {};
}

Result<void> PLCOpenXML::AddNewInformation(const PLCOpenXML& other) {
    AddData& own = AddAddData();
    own.AddNewGlobalInformation(ProjectGlobalVars(other));
    if (auto added = own.AddLibraryInformation(ProjectLibraries(other)); !added) return added;
    types.pous.AddNewPouInformation(RefsOf(other.types.pous.pous));
    return {};
}

Result<void> PLCOpenXML::AddDifference(const PLCOpenXML& other) {
    // Stands in for absent extension data. It is a named local because `incoming` refers to it
    // until the last call.
    const AddData none;
    const AddData& incoming = other.addData ? *other.addData : none;
    AddData& own = AddAddData();
    own.AddNewInformation(incoming);
    // An absent result, not an empty one, selects the document-level merge in the else branch.
    if (auto resources = GetAllResources()) {
        for (Resource* resource : *resources) {
            if (auto merged = resource->AddNewInformation(other); !merged) return merged;
        }
    } else if (auto merged = AddNewInformation(other); !merged) {
        return merged;
    }
    return own.RecreateProjectStructure(incoming);
}

}  // namespace kodrun::plcopen

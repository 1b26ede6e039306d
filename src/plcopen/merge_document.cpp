// Merging another document into this one (`AddDifference`): its extension data, the news for every
// resource (or for the document when it has none) and its project structure.
#include "plcopen/plcopen_xml.hpp"
#include "plcopen/vendor_names.hpp"

namespace kodrun::plcopen {
namespace {

Refs<GlobalVars> GlobalVarsPayloads(const AddData& add_data) {
    Refs<GlobalVars> lists;
    for (const Data& entry : add_data.data) {
        if (entry.globalVars) lists.push_back(&*entry.globalVars);
    }
    return lists;
}

Refs<Pou> PouPayloads(const AddData& add_data) {
    Refs<Pou> pous;
    for (const Data& entry : add_data.data) {
        if (entry.pou) pous.push_back(&*entry.pou);
    }
    return pous;
}

Refs<GlobalVars> ProjectGlobalVars(const PLCOpenXML& doc) {
    return doc.addData ? GlobalVarsPayloads(*doc.addData) : Refs<GlobalVars>{};
}

Refs<Library> ProjectLibraries(const PLCOpenXML& doc) {
    Refs<Library> libraries;
    if (!doc.addData) return libraries;
    for (const Data& entry : doc.addData->data) {
        if (!entry.libraries) continue;
        for (const Library& library : entry.libraries->libraries) libraries.push_back(&library);
    }
    return libraries;
}

bool HasGlobalVarsPayload(const AddData& add_data, std::string_view name) {
    for (const Data& entry : add_data.data) {
        if (entry.globalVars && entry.globalVars->name == name) return true;
    }
    return false;
}

}  // namespace

void AddData::AddNewInformation(const AddData& other) {
    for (Data& entry : data) {
        if (entry.libraries) entry.libraries->AddNewInformation(other);
        if (entry.resource) entry.resource->AddNewInformation(other);
        if (entry.pou) entry.pou->AddNewInformation(other);
    }
    AddNewPouInformation(other);
}

void AddData::AddNewPouInformation(const Refs<Pou>& pous) {
    for (const Pou* pou : pous) {
        if (LookForPou(*pou)) continue;
        data.push_back(NamedData(RelativeDataName(payload_path::kPou), kHandleImplementation)).pou = *pou;
    }
}

void AddData::AddNewPouInformation(const AddData& other) {
    AddNewPouInformation(PouPayloads(other));
}

void AddData::AddNewGlobalInformation(const Refs<GlobalVars>& lists) {
    for (const GlobalVars* list : lists) {
        if (HasGlobalVarsPayload(*this, list->name)) continue;
        data.push_back(NamedData(RelativeDataName(payload_path::kGlobalVars), kHandleImplementation))
            .globalVars = *list;
    }
}

// Named like the lists from a list: a `data` element without name and handling rule is not valid
// TC6 and would not be imported.
void AddData::AddNewGlobalInformation(const AddData& other) {
    AddNewGlobalInformation(GlobalVarsPayloads(other));
}

Result<void> AddData::AddLibraryInformation(const Refs<Library>& libraries) {
    Libraries* own = LookForLibraries();
    if (!own) return fail("no libraries found");
    for (const Library* library : libraries) {
        if (!own->LookForLibrary(*library)) own->AppendLibrary(*library);
    }
    return {};
}

void AddData::RecreateProjectStructure(const std::optional<Object>& source) {
    ProjectStructure rebuilt;
    // Without the first-round flag nothing can fail.
    (void)rebuilt.CreateFromObject(source, false);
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
        if (entry.resource) source = entry.resource->GetObject();
        if (entry.projectStructure) {
            if (ProjectStructure* own = GetProjectStructure()) {
                own->AddNewStructInfo(*entry.projectStructure);
                return {};
            }
        }
    }
    if (!source) return fail("no object with GetObject() function found for recreating projectstructure");
    RecreateProjectStructure(source);
    return {};
}

Result<void> Resource::AddNewInformation(const PLCOpenXML& other) {
    AddGlobalInformation(ProjectGlobalVars(other));
    if (auto added = AddLibraryInformation(ProjectLibraries(other)); !added) return added;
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
    const AddData none;
    const AddData& incoming = other.addData ? *other.addData : none;
    AddData& own = AddAddData();
    own.AddNewInformation(incoming);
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

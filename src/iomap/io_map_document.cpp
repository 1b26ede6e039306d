// The IO map document's header, global lists, programs, libraries and project structure.
#include "iomap/io_map_document.hpp"

#include <algorithm>
#include <cassert>

#include <fmt/format.h>

#include "catalogue/platform_kind.hpp"
#include "common/time_text.hpp"
#include "plcopen/assembler_codesys.hpp"
#include "plcopen/document_header.hpp"
#include "plcopen/vendor_names.hpp"

namespace kodrun::iomap {
namespace {

using namespace plcopen;

constexpr std::string_view kBannerNotice = "Changes are overwritten by the next generation.";
constexpr std::string_view kQualifiedOnly = "qualified_only";
constexpr std::string_view kProgramPouType = "program";

// Expands run-length entries into one value per element: {"a", 2} followed by {"b", 1} gives a, a,
// b. An entry with a Quantity of zero or less adds nothing.
std::vector<std::string> ArrayValues(const iomap::Array& array) {
    std::vector<std::string> values;
    for (const InitialValues& entry : array.InitialValues) {
        for (int64_t i = 0; i < entry.Quantity; ++i) values.push_back(entry.Value);
    }
    return values;
}

// An array of no elements is declared with one, as IEC has no empty arrays.
int64_t UpperBound(const iomap::Array& array) {
    return array.Lower + std::max<int64_t>(array.Size, 1) - 1;
}

// A local the document cannot hold: no type, or an array without elements.
Result<void> CheckDeclarable(const STCode& program, const Vars& declaration, const std::string& name) {
    const std::string base_type = declaration.GetBaseType();
    if (base_type.empty() || base_type.back() == '.') {
        return fail(ErrorKind::InvalidInput, "program '{}': variable '{}' has no type", program.Name, name);
    }
    if (declaration.Type->Array && declaration.Type->Array->Size < 0) {
        return fail(ErrorKind::InvalidInput, "program '{}': variable '{}' has the array size {}",
                    program.Name, name, declaration.Type->Array->Size);
    }
    return {};
}

}  // namespace

std::string GeneratedBanner(const std::string& application, const WrittenTime& time) {
    return fmt::format(
        "\tThis is a automatic generated QOR global file for {} DO NOT CHANGE!!!!\n\t{} generated: {}",
        application, kBannerNotice, FormatDayMonthYear(time));
}

// The path is the key under which the id source is asked for the element, for example
// "io:application:App/pou:Main". The data entry returned on success is not needed by the callers,
// so only an error is passed on.
Result<void> PLCOpenXMLCodesys::AddObjectId(AddData& add_data, const std::string& path) {
    if (Result<plcopen::Data*> id =
            add_data.AddObjectID(CodesysDataName(payload_path::kObjectId), kHandleDiscard, *stamp_.Ids, path);
        !id) {
        return fail(id.error());
    }
    return {};
}

Result<std::unique_ptr<PLCOpenXMLBuilder>> GetDocumentBuilder(const std::string& platform,
                                                              const plcopen::DocumentStamp& stamp) {
    const auto kind = catalogue::ParsePlatformKind(platform);
    if (!kind) return fail(ErrorKind::InvalidInput, "platform '{}' not implemented", platform);
    switch (*kind) {
        case catalogue::PlatformKind::Codesys:
            return std::make_unique<PLCOpenXMLCodesys>(stamp);
        case catalogue::PlatformKind::Twincat:
            return std::unique_ptr<PLCOpenXMLBuilder>();
        case catalogue::PlatformKind::Logicals:
        case catalogue::PlatformKind::Orvel:
            break;
    }
    return fail(ErrorKind::InvalidInput, "platform '{}' not implemented", platform);
}

Result<PLCOpenXML*> PLCOpenXMLCodesys::Document(std::string_view operation) {
    if (PLCOpenXML_ == nullptr) {
        assert(false && "IO map document call before AddHeader");
        return fail(ErrorKind::Internal, "'{}' called before 'AddHeader'", operation);
    }
    return PLCOpenXML_;
}

void PLCOpenXMLCodesys::AddHeader(std::string_view companyName, std::string_view companyURL,
                                  std::string_view productName, std::string_view productVersion,
                                  std::string_view contentName) {
    // Emplacing destroys a document from an earlier call, so pointers into it end here. The
    // working pointer is set back to the own document even if it pointed at a merge target before.
    PLCOpenXML& doc = own_.emplace();
    PLCOpenXML_ = &doc;
    plcopen::StartDocument(
        doc, kTc6Namespace200,
        FileHeader{std::string(companyName), std::string(companyURL), std::string(productName),
                   std::string(productVersion), FormatRFC3339(stamp_.TimeWritten())},
        contentName);
}

Result<void> PLCOpenXMLCodesys::AddProjectInformation(std::string_view author, std::string_view company,
                                                      std::string_view project, std::string_view title,
                                                      std::string_view version) {
    Result<PLCOpenXML*> doc = Document("AddProjectInformation");
    if (!doc) return fail(doc.error());
    ProjectInformation& information = (*doc)->contentHeader.AddAddData().AddProjectInformation(
        CodesysDataName(payload_path::kProjectInformation), kHandleImplementation);
    plcopen::FillProjectInformation(information, author, company, project, title, version);
    return {};
}

// Walks the globals once and opens a list when a prefix is first met within a program. Later
// globals with that prefix join the same list, so the order of lists follows the first use of each
// prefix.
Result<void> PLCOpenXMLCodesys::AddGlobalVars(const std::string& application, const std::string& map_folder,
                                              const STCodeList& programs) {
    Result<PLCOpenXML*> doc = Document("AddGlobalVars");
    if (!doc) return fail(doc.error());
    for (const STCode& program : programs) {
        // Per program: the same prefix in two programs gives two lists.
        std::map<std::string, GlobalVars*> lists;
        for (const Vars& global : program.Globals) {
            // The reference is to the map's own slot, which operator[] creates as null for a new
            // prefix. Assigning through it below is what makes the next global with this prefix
            // find the list. The stored pointers are used while further lists are added, so this
            // relies on the document keeping its lists at fixed addresses.
            GlobalVars*& list = lists[global.Prefix];
            if (list == nullptr) {
                list = &(*doc)
                            ->AddAddData()
                            .AddGlobalVars(CodesysDataName(payload_path::kGlobalVars), kHandleImplementation)
                            .AddGlobalVar(global.Prefix);
                if (!map_folder.empty()) list->FolderTag = map_folder;
                list->AddDocumentation(kXhtmlNamespace, GeneratedBanner(application, stamp_.TimeWritten()));
                AddData& add_data = list->AddAddData();
                // Member names such as IOSlot01 recur in the lists of different prefixes, so they
                // are only unambiguous together with the list name. SlotReferences writes them in
                // that form, as in "A.IOSlot01".
                add_data.AddAttributes(CodesysDataName(payload_path::kAttributes), kHandleImplementation,
                                       {plcopen::Attribute{std::string(kQualifiedOnly), ""}});
                if (auto id = AddObjectId(add_data,
                                          "io:application:" + application + "/globalVars:" + global.Prefix);
                    !id) {
                    return id;
                }
            }
            const std::string base_type = global.GetBaseType();
            // AddIOSlotGlobals sets Variables only for a slot with configuration entries, and
            // these become the initial values of a structure. Other globals are written as plain
            // variables without an initial value. A member without a type or an initial value gets
            // an empty string.
            if (global.Type && global.Type->Variables) {
                plcopen::Variable& variable = list->AddStruct(global.Name, base_type, "");
                variable.AddDocumentation(kXhtmlNamespace, global.Comment);
                StructValue& value = variable.AddInitialStructValue();
                for (const iomap::Variable& member : *global.Type->Variables) {
                    value.AddStructValue(member.Name,
                                         member.Type ? member.Type->InitialValue.value_or("") : "");
                }
            } else {
                list->AddVariable(global.Name, base_type, "")
                    .AddDocumentation(kXhtmlNamespace, global.Comment);
            }
        }
    }
    return {};
}

Result<void> PLCOpenXMLCodesys::AddProgram(const std::string& application, const STCodeList& programs) {
    Result<PLCOpenXML*> doc = Document("AddProgram");
    if (!doc) return fail(doc.error());
    for (const STCode& program : programs) {
        Pou& pou = (*doc)->types.pous.AddPou(program.Name, kProgramPouType);
        Interface& interface_ = pou.AddInterface();
        interface_.AddDocumentation(kXhtmlNamespace, GeneratedBanner(application, stamp_.TimeWritten()));
        LocalVars& locals = interface_.AddLocalVars();
        for (const Vars& declaration : program.Declaration) {
            const std::string& name = declaration.Prefix.empty() ? declaration.Name : declaration.Prefix;
            if (auto checked = CheckDeclarable(program, declaration, name); !checked) return checked;
            const iomap::Type& type = *declaration.Type;
            plcopen::Variable& variable =
                type.Array ? locals.AddArrayVariable(name, *type.BaseType, ArrayValues(*type.Array),
                                                     type.Array->Lower, UpperBound(*type.Array))
                           : locals.AddVariable(name, *type.BaseType, "", type.InitialValue);
            variable.AddDocumentation(kXhtmlNamespace, declaration.Comment);
        }
        pou.AddBody(kXhtmlNamespace, program.Code);
        if (auto id = AddObjectId(pou.AddAddData(), "io:application:" + application + "/pou:" + program.Name);
            !id)
            return id;
    }
    return {};
}

// Library attributes are read through getters rather than from the fields, and a parameter block
// is opened only for a library that has parameters set. The object id belongs to the list as a
// whole, not to the single libraries.
Result<void> PLCOpenXMLCodesys::AddLibraries(const Libraries& libraries) {
    Result<PLCOpenXML*> doc = Document("AddLibraries");
    if (!doc) return fail(doc.error());
    plcopen::Libraries& list =
        (*doc)->AddAddData().AddLibraries(CodesysDataName(payload_path::kLibraries), kHandleImplementation);
    for (const auto& [key, library] : libraries.Items) {
        plcopen::Library& entry = list.AddLibrary(
            library.Name, library.GetNamespace(), library.GetDefaultResolution(), library.GetResolverGuid(),
            library.GetHideWhenReferencedAsDependency(), library.GetPublishSymbolsInContainer(),
            library.GetSystemLibrary(), library.GetLinkAllContent());
        if (library.Parameters) {
            plcopen::Parameters& parameters = entry.AddParameters();
            for (const LibraryParameter& parameter : *library.Parameters) {
                parameters.AddParameter(parameter.Name, parameter.Value);
            }
        }
    }
    return AddObjectId(list.AddAddData(), "io:libraries");
}

// Has to run after the lists, programs and libraries have been added, because the structure is
// derived from what the document holds at this moment. Anything added to the own document later
// would be absent from it.
Result<void> PLCOpenXMLCodesys::AddProjectStructure() {
    Result<PLCOpenXML*> doc = Document("AddProjectStructure");
    if (!doc) return fail(doc.error());
    // The source is read before the structure entry joins the document it describes.
    const std::optional<plcopen::Object> source = (*doc)->GetObject();
    ProjectStructure& structure =
        *(*doc)
             ->AddAddData()
             .AddProjectData(CodesysDataName(payload_path::kProjectStructure), kHandleDiscard)
             .PayloadAs<ProjectStructure>();
    return structure.CreateFromObject(source, true, *stamp_.Ids);
}

// On failure the builder keeps working on its own document. On success it stores the target's
// address without owning it, so the target must outlive further calls on this builder and the use
// of GetXML.
Result<void> PLCOpenXMLCodesys::AddDifference(PLCOpenXML& target) {
    Result<PLCOpenXML*> doc = Document("AddDifference");
    if (!doc) return fail(doc.error());
    if (auto merged = target.AddDifference(**doc); !merged) return merged;
    // AddNewTasks depends on this switch: it looks for the resource in the current document, which
    // is the PLC's only from here on.
    PLCOpenXML_ = &target;
    return {};
}

}  // namespace kodrun::iomap

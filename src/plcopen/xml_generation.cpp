/*
 * Builds the PLCopen documents of one generation in memory and then stages their files.
 * DocumentFileNames fixes the number and order of the documents, and both the document list and
 * the path list follow it, so equal indexes belong together. For each document an assembler is
 * driven through a fixed sequence: header, project information, configuration, the parts of each
 * application, project structure, then the optional completion. GeneratePLCOpenXML compares the
 * finished documents with the earlier ones before it stages them. Errors travel up as Result
 * values, and the first one ends the run.
 */
#include "plcopen/xml_generation.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>

#include "catalogue/platform_kind.hpp"
#include "common/path_guard.hpp"
#include "common/utf8_path.hpp"
#include "plcopen/assembler_codesys.hpp"
#include "plcopen/assembler_logicals.hpp"
#include "plcopen/change_summary.hpp"
#include "plcopen/xml_file_writer.hpp"

namespace kodrun::plcopen {
namespace {

// "V1.3.0-beta" gives "1.3.0": letters and dashes go.
std::string VersionNumber(const std::string& version) {
    std::string number;
    for (char c : version) {
        // The cast is needed because std::isalpha is undefined for negative char values, which
        // bytes outside ASCII can have. Digits and dots are kept.
        if (c != '-' && !std::isalpha(static_cast<unsigned char>(c))) number += c;
    }
    return number;
}

struct Document {
    std::string file_name;
    std::vector<catalogue::Application> applications;
    // Stays empty until BuildPLCOpenXML has checked all paths and fills them in.
    std::filesystem::path path;
};

std::vector<Document> Documents(const std::string& file_name, const std::vector<catalogue::Application>& all,
                                GenerateType kind) {
    const std::vector<std::string> names = DocumentFileNames(file_name, all, kind);
    std::vector<Document> documents;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // With file_name "plc" and applications A and B, GenerateTypeFiles gives "plcA" holding A
        // and "plcB" holding B; another kind gives the single "plc" holding both. Indexing `all`
        // with i holds only because that kind has one name per application, in the same order.
        documents.push_back(Document{names[i], kind == GenerateTypeFiles ? std::vector{all[i]} : all, {}});
    }
    return documents;
}

// What the parts of every application of a document share.
struct DocumentParts {
    // References only: the struct is made in BuildPLCOpenXML and must not outlive that call's
    // arguments.
    const stcode::GenerationInputs& inputs;
    const stcode::STCodeList& programs;
    const catalogue::PLC& plc;
    const dms::DMSObjects& objects;
    const HeaderSettings& settings;
    const DocumentCompletion& complete;
};

// Adds everything that belongs to one application, with its tasks, variables, program and
// libraries between AddApplication and TerminateResource. A failing step leaves the builder partly
// filled; GenerateDocument then returns the error and drops the builder with it.
Result<void> AddApplicationParts(PLCOpenXMLBuilder& builder, const DocumentParts& parts,
                                 const std::string& application) {
    const catalogue::PLCDefinition& definition = parts.inputs.Definition;
    // The global variables and the program see only the objects selected by this application's
    // name, while the PLC and the programs are passed whole.
    const dms::DMSObjects selected = parts.objects.GetObjectsByPLCName(application);
    if (auto added = builder.AddApplication(application); !added) return fail(added.error());
    if (auto added = builder.AddTasks(application, definition); !added) return added;
    if (auto added = builder.AddGlobalVars(selected, parts.plc, application); !added) return added;
    if (auto added = builder.AddProgram(application, selected, parts.programs, parts.plc); !added)
        return added;
    // The same fallback as DefaultLibraryVendor, so a definition that did not go through it still
    // names the company as vendor.
    const std::string& vendor = definition.General.LibraryVendor.empty() ? parts.settings.CompanyName
                                                                         : definition.General.LibraryVendor;
    const input::Libraries libraries =
        LibraryList(parts.inputs.LibraryName, parts.inputs.LibraryVersions, vendor);
    if (auto added = builder.AddLibraries(application, libraries); !added) return added;
    if (auto ended = builder.TerminateResource(application); !ended) return ended;
    if (auto added = builder.AddDevice(parts.plc); !added) return added;
    return builder.TerminateConfiguration();
}

Result<BuiltDocument> GenerateDocument(const DocumentParts& parts, const Document& document,
                                       GenerateType kind) {
    const stcode::GenerationInputs& inputs = parts.inputs;
    const catalogue::PLCDefinition& definition = inputs.Definition;
    const HeaderSettings& settings = parts.settings;
    // A reproducible document takes its ids from the project, the document and each element's path.
    std::optional<NameBasedObjectIds> name_based;
    DocumentStamp stamp{.Time = inputs.TimeWritten()};
    // The stamp keeps a pointer to the ids, so the optional is declared at function level and
    // before the builder: it then outlives both the assembler and the completion, which use the
    // stamp.
    if (inputs.Reproducible) stamp.Ids = &name_based.emplace(inputs.ProjectName, document.file_name);
    auto builder = GetTargetSystem(definition.General.Platform, kind, inputs.Reporter, stamp);
    if (!builder) return fail(builder.error());
    // Only borrowed; the unique_ptr inside `builder` keeps the assembler alive until the function
    // returns.
    PLCOpenXMLBuilder& assembler = **builder;
    assembler.SetNamespace(inputs.LibraryNamespace);
    assembler.AddHeader(settings.CompanyShortName, settings.CompanyURL, settings.ProductName,
                        settings.ProductVersion, settings.ContentName);
    if (auto added = assembler.AddProjectInformation(settings.DevelopmentDepartment, settings.CompanyName,
                                                     inputs.ProjectName, definition.General.Name,
                                                     settings.ProjectVersion);
        !added) {
        return fail(added.error());
    }
    if (auto added = assembler.AddConfiguration(definition.General.Name); !added) return fail(added.error());
    for (const catalogue::Application& application : document.applications) {
        if (auto added = AddApplicationParts(assembler, parts, application.Name); !added)
            return fail(added.error());
    }
    if (auto added = assembler.AddProjectStructure(); !added) return fail(added.error());
    auto xml = assembler.GetXML();
    if (!xml) return fail(xml.error());
    // An empty function means there is nothing to complete. The completion changes the document in
    // place and runs before ElementsOf, so what it adds takes part in the comparison too.
    if (parts.complete) {
        for (const catalogue::Application& application : document.applications) {
            if (auto completed = parts.complete(application.Name, **xml, kind, stamp); !completed)
                return fail(completed.error());
        }
    }
    // The whole-PLC document holds every element the other kinds hold, so it alone is compared.
    std::optional<DocumentElements> elements;
    if (kind == GenerateTypePLC) elements = ElementsOf(**xml);
    // The elements have to be taken before this line, because the document is moved out here.
    return BuiltDocument{document.path, std::move(**xml), std::move(elements)};
}

}  // namespace

std::vector<std::string> DocumentFileNames(const std::string& file_name,
                                           const std::vector<catalogue::Application>& applications,
                                           GenerateType kind) {
    // Without applications there is no document at all, not even for the kinds that otherwise give
    // exactly one.
    if (applications.empty()) return {};
    if (kind != GenerateTypeFiles) return {file_name};
    std::vector<std::string> names;
    for (const catalogue::Application& application : applications)
        names.push_back(file_name + application.Name);
    return names;
}

Result<std::unique_ptr<PLCOpenXMLBuilder>> GetTargetSystem(const std::string& platform, GenerateType kind,
                                                           Progress& progress, DocumentStamp stamp) {
    const auto kind_of_platform = catalogue::ParsePlatformKind(platform);
    if (!kind_of_platform) return fail(ErrorKind::InvalidInput, "platform '{}' not implemented", platform);
    // There are two ways to the same error: a name that ParsePlatformKind does not know, and a
    // known platform that has no assembler here and leaves the switch by break. Having no default
    // case lets a compiler warn when a new platform kind is not handled.
    switch (*kind_of_platform) {
        case catalogue::PlatformKind::Codesys:
            return std::make_unique<PLCOpenXMLCodesys>(kind, progress, stamp);
        case catalogue::PlatformKind::Logicals:
            return std::make_unique<PLCOpenXMLLogicals>(kind, progress, stamp);
        case catalogue::PlatformKind::Twincat:
        case catalogue::PlatformKind::Orvel:
            break;
    }
    return fail(ErrorKind::InvalidInput, "platform '{}' not implemented", platform);
}

input::Libraries LibraryList(const std::string& library_name, const std::vector<std::string>& versions,
                             const std::string& vendor) {
    input::Libraries libraries;
    input::Library io_standard;
    io_standard.Name = "#IoStandard";
    io_standard.Namespace = "IoStandard";
    // Only the placeholder carries a default resolution; the versioned libraries below name their
    // version in Name itself.
    io_standard.DefaultResolution = "IoStandard, 3.5.17.0 (System)";
    io_standard.SystemLibrary = true;
    io_standard.LinkAllContent = true;
    libraries.push_back(io_standard);
    for (const std::string& version : versions) {
        std::string dotted = version;
        std::replace(dotted.begin(), dotted.end(), '.', '_');
        input::Library library;
        // Library "Lib" with version "V1.3.0" and vendor "Maker" gives the name "Lib, 1.3.0
        // (Maker)" and the namespace "Lib_V1_3_0". The name uses the stripped version number,
        // while the namespace keeps the letters and changes only the dots, so the two cannot be
        // derived from each other.
        library.Name = fmt::format("{}, {} ({})", library_name, VersionNumber(version), vendor);
        library.Namespace = fmt::format("{}_{}", library_name, dotted);
        library.SystemLibrary = true;
        library.LinkAllContent = true;
        libraries.push_back(library);
    }
    return libraries;
}

void DefaultLibraryVendor(catalogue::PLCDefinition& definition, const HeaderSettings& settings) {
    // A vendor that is already set is kept, so calling this again changes nothing.
    if (definition.General.LibraryVendor.empty()) definition.General.LibraryVendor = settings.CompanyName;
}

Result<std::vector<std::filesystem::path>> DocumentPaths(const stcode::GenerationInputs& inputs,
                                                         const std::string& file_name, GenerateType kind) {
    std::vector<std::filesystem::path> paths;
    for (const std::string& name :
         DocumentFileNames(file_name, inputs.Definition.General.Applications, kind)) {
        // The application name can be part of the file name, so project data helps decide the
        // path; that is why each one goes through GuardedPath. One refused path fails the whole
        // list.
        auto path = GuardedPath(PathFromUtf8(inputs.ProjectDir), {inputs.ProjectName, "cfg", name + ".xml"});
        if (!path) return fail(path.error());
        paths.push_back(std::move(*path));
    }
    return paths;
}

Result<std::vector<BuiltDocument>> BuildPLCOpenXML(const stcode::GenerationInputs& inputs,
                                                   const stcode::STCodeList& programs,
                                                   const std::string& file_name, const catalogue::PLC& plc,
                                                   const dms::DMSObjects& objects, GenerateType kind,
                                                   const HeaderSettings& settings,
                                                   const DocumentCompletion& complete) {
    std::vector<Document> documents = Documents(file_name, inputs.Definition.General.Applications, kind);
    // Every path is checked before anything is built, so a name that would leave the project folder
    // writes nothing at all.
    auto paths = DocumentPaths(inputs, file_name, kind);
    if (!paths) return fail(paths.error());
    // Both lists come from DocumentFileNames with the same arguments, so they have the same length
    // and order.
    for (std::size_t i = 0; i < documents.size(); ++i) documents[i].path = std::move((*paths)[i]);
    const DocumentParts parts{inputs, programs, plc, objects, settings, complete};
    std::vector<BuiltDocument> built;
    for (const Document& document : documents) {
        auto one = GenerateDocument(parts, document, kind);
        // Documents already built are dropped with the error, so the caller gets either all of
        // them or none.
        if (!one) return fail(one.error());
        built.push_back(std::move(*one));
    }
    return built;
}

Result<void> StageBuiltDocuments(const std::vector<BuiltDocument>& documents, StagedFiles& files,
                                 bool with_change_index) {
    for (const BuiltDocument& document : documents) {
        // Only the size is needed after staging. The inner block frees the encoded text, which can
        // be many megabytes, before the index is built.
        std::uintmax_t bytes = 0;
        {
            const std::string text = EncodeXMLFile(document.Document);
            bytes = text.size();
            if (auto staged = files.Stage(document.Path, text); !staged) return staged;
        }
        // Only a whole-PLC document has elements, so the other kinds get no index even when one is
        // asked for.
        if (!with_change_index || !document.Elements) continue;
        // Staged with the document, so the index in place always describes the document in place.
        const std::string index =
            EncodeChangeIndex(*document.Elements, Utf8Of(document.Path.filename()), bytes);
        // The index has one fixed name per folder. Documents of one build do not compete for it,
        // because GenerateTypePLC gives at most one document.
        if (auto staged = files.Stage(document.Path.parent_path() / kChangeIndexName, index); !staged)
            return staged;
    }
    return {};
}

Result<std::vector<stcode::Change>> GeneratePLCOpenXML(
    const stcode::GenerationInputs& inputs, const stcode::STCodeList& programs, const std::string& file_name,
    const catalogue::PLC& plc, const dms::DMSObjects& objects, GenerateType kind, StagedFiles& files,
    const HeaderSettings& settings, const DocumentCompletion& complete) {
    auto built = BuildPLCOpenXML(inputs, programs, file_name, plc, objects, kind, settings, complete);
    if (!built) return fail(built.error());
    std::vector<stcode::Change> changes;
    for (const BuiltDocument& document : *built) {
        if (!document.Elements) continue;
        // Looked up before staging, so the comparison is with what the previous generation left
        // for this path. When nothing earlier is found, the document adds no changes to the list.
        if (auto earlier = EarlierElements(document.Path, inputs.Reporter)) {
            std::vector<stcode::Change> found = CompareDocumentElements(*earlier, *document.Elements);
            changes.insert(changes.end(), std::make_move_iterator(found.begin()),
                           std::make_move_iterator(found.end()));
        }
    }
    // The change index stays off here by default. A caller that wants it calls BuildPLCOpenXML and
    // StageBuiltDocuments itself.
    if (auto staged = StageBuiltDocuments(*built, files); !staged) return fail(staged.error());
    return changes;
}

}  // namespace kodrun::plcopen

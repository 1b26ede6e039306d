#include "plcopen/xml_generation.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/path_guard.hpp"
#include "plcopen/assembler_codesys.hpp"
#include "plcopen/assembler_logicals.hpp"
#include "plcopen/xml_file_writer.hpp"

namespace kodrun::plcopen {
namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "V1.3.0-beta" gives "1.3.0": letters and dashes go.
std::string VersionNumber(const std::string& version) {
    std::string number;
    for (char c : version) {
        if (c != '-' && !std::isalpha(static_cast<unsigned char>(c))) number += c;
    }
    return number;
}

struct Document {
    std::string file_name;
    std::vector<catalogue::Application> applications;
    std::filesystem::path path;
};

std::vector<Document> Documents(const std::string& file_name, const std::vector<catalogue::Application>& all,
                                GenerateType kind) {
    if (all.empty()) return {};
    if (kind != GenerateTypeFiles) return {Document{file_name, all, {}}};
    std::vector<Document> documents;
    for (const catalogue::Application& application : all) {
        documents.push_back(Document{file_name + application.Name, {application}, {}});
    }
    return documents;
}

Result<void> AddApplicationParts(PLCOpenXMLBuilder& builder, stcode::Precompiler& precompiler,
                                 catalogue::PLCDefinition& definition, const catalogue::PLC& plc,
                                 const dms::DMSObjects& objects, const std::string& application,
                                 const HeaderSettings& settings) {
    const dms::DMSObjects selected = objects.GetObjectsByPLCName(application);
    if (auto added = builder.AddApplication(application); !added) return fail(added.error());
    if (auto added = builder.AddTasks(application, definition); !added) return added;
    if (auto added = builder.AddGlobalVars(selected, plc, application); !added) return added;
    if (auto added = builder.AddProgram(application, selected, precompiler.CodeList, plc); !added)
        return added;
    std::string& vendor = definition.General.LibraryVendor;
    if (vendor.empty()) vendor = settings.CompanyName;
    const input::Libraries libraries =
        LibraryList(precompiler.LibraryName, precompiler.LibraryVersions, vendor);
    if (auto added = builder.AddLibraries(application, libraries); !added) return added;
    if (auto ended = builder.TerminateResource(application); !ended) return ended;
    if (auto added = builder.AddDevice(plc); !added) return added;
    return builder.TerminateConfiguration();
}

Result<void> GenerateDocument(stcode::Precompiler& precompiler, const Document& document,
                              const catalogue::PLC& plc, const dms::DMSObjects& objects, GenerateType kind,
                              const HeaderSettings& settings) {
    catalogue::PLCDefinition& definition = *precompiler.Definition;
    auto builder = GetTargetSystem(definition.General.Platform, kind, precompiler.progress());
    if (!builder) return fail(builder.error());
    PLCOpenXMLBuilder& assembler = **builder;
    assembler.SetNamespace(precompiler.LibraryNamespace);
    assembler.AddHeader(settings.CompanyShortName, settings.CompanyURL, settings.ProductName,
                        settings.ProductVersion, settings.ContentName);
    if (auto added = assembler.AddProjectInformation(settings.DevelopmentDepartment, settings.CompanyName,
                                                     precompiler.ProjectName, definition.General.Name,
                                                     settings.ProjectVersion);
        !added) {
        return added;
    }
    if (auto added = assembler.AddConfiguration(definition.General.Name); !added) return fail(added.error());
    for (const catalogue::Application& application : document.applications) {
        auto added =
            AddApplicationParts(assembler, precompiler, definition, plc, objects, application.Name, settings);
        if (!added) return added;
    }
    if (auto added = assembler.AddProjectStructure(); !added) return added;
    auto xml = assembler.GetXML();
    if (!xml) return fail(xml.error());
    return WriteXMLFile(document.path, **xml);
}

}  // namespace

Result<std::unique_ptr<PLCOpenXMLBuilder>> GetTargetSystem(const std::string& platform, GenerateType kind,
                                                           Progress& progress) {
    const std::string upper = Upper(platform);
    if (upper == "CODESYS") return std::make_unique<PLCOpenXMLCodesys>(kind, progress);
    if (upper == "LOGICALS") return std::make_unique<PLCOpenXMLLogicals>(kind, progress);
    return fail("platform '{}' not implemented", platform);
}

input::Libraries LibraryList(const std::string& library_name, const std::vector<std::string>& versions,
                             const std::string& vendor) {
    input::Libraries libraries;
    input::Library io_standard;
    io_standard.Name = "#IoStandard";
    io_standard.Namespace = "IoStandard";
    io_standard.DefaultResolution = "IoStandard, 3.5.17.0 (System)";
    io_standard.SystemLibrary = true;
    io_standard.LinkAllContent = true;
    libraries.push_back(io_standard);
    for (const std::string& version : versions) {
        std::string dotted = version;
        std::replace(dotted.begin(), dotted.end(), '.', '_');
        input::Library library;
        library.Name = fmt::format("{}, {} ({})", library_name, VersionNumber(version), vendor);
        library.Namespace = fmt::format("{}_{}", library_name, dotted);
        library.SystemLibrary = true;
        library.LinkAllContent = true;
        libraries.push_back(library);
    }
    return libraries;
}

Result<void> GeneratePLCOpenXML(stcode::Precompiler& precompiler, const std::string& file_name,
                                const catalogue::PLC& plc, const dms::DMSObjects& objects, GenerateType kind,
                                const HeaderSettings& settings) {
    if (precompiler.Definition == nullptr) return fail("generate {}: no PLC definition", file_name);
    std::vector<Document> documents =
        Documents(file_name, precompiler.Definition->General.Applications, kind);
    // Every path is checked before anything is built, so a name that would leave the project folder
    // writes nothing at all.
    for (Document& document : documents) {
        auto path = GuardedPath(precompiler.ProjectDir,
                                {precompiler.ProjectName, "cfg", document.file_name + ".xml"});
        if (!path) return fail(path.error());
        document.path = std::move(*path);
    }
    for (const Document& document : documents) {
        if (auto written = GenerateDocument(precompiler, document, plc, objects, kind, settings); !written) {
            return written;
        }
    }
    return {};
}

}  // namespace kodrun::plcopen

/*
 * Turns the catalogue's library declarations into the block descriptions the project check
 * compares against, runs that check and puts its findings into a JSON file. CatalogueBlockTypes
 * has to run first, because its result is an argument of CheckGeneratedProject, whose findings
 * feed the rest. Both file writers share the same path and text helpers, so a staged file and one
 * written at once have the same content. Problems with the file itself become warning rows and do
 * not reach the caller.
 */
#include "service/project_check_stage.hpp"

#include <filesystem>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/file_io.hpp"
#include "common/path_guard.hpp"
#include "common/utf8_path.hpp"

namespace kodrun::service {
namespace {

void AddMembers(projectcheck::BlockType& block, const catalogue::PLCLibItems& items,
                const std::string& platform) {
    for (const catalogue::PLCLibItem& item : items) {
        // The Type test has to come before the next line, which dereferences it; an item without a
        // type is left out of the member types.
        if (item.Ignore || !item.Type || !item.CheckPlatform(platform)) continue;
        block.MemberTypes.emplace(item.Name, item.Type->BaseType);
    }
}

}  // namespace

projectcheck::BlockTypes CatalogueBlockTypes(const catalogue::PLCLibs& libraries,
                                             const std::string& platform) {
    projectcheck::BlockTypes blocks;
    for (const auto& [version, types] : libraries.Versions) {
        for (const auto& [object_type, lib] : types) {
            // The declared name wins and the object type is the fallback: with an empty
            // General.Name, type "Valve" gives the block "FB_Valve".
            const std::string& name = lib.General.Name.empty() ? object_type : lib.General.Name;
            projectcheck::BlockType block;
            // Unlike AddMembers, this does not ask for a type, so an untyped in/out is listed in
            // InOuts but gets no entry in MemberTypes.
            for (const catalogue::PLCLibItem& item : lib.VarInOut) {
                if (!item.Ignore && item.CheckPlatform(platform)) block.InOuts.push_back(item.Name);
            }
            for (const catalogue::PLCLibItems* items :
                 {&lib.VarIn, &lib.RetainVarIn, &lib.VarInOut, &lib.VarOut})
                AddMembers(block, *items, platform);
            if (lib.General.GlobalStruct) {
                projectcheck::BlockType structure;
                // This has to be a copy: the block still needs its member types, and it is moved
                // into the result below.
                structure.MemberTypes = block.MemberTypes;
                blocks.emplace(lib.General.GlobalStruct->StructureName, std::move(structure));
            }
            blocks.emplace("FB_" + name, std::move(block));
        }
    }
    return blocks;
}

projectcheck::Findings CheckGeneratedProject(const PLCOpenXMLDocuments& documents,
                                             const projectcheck::BlockTypes& blocks, Progress& progress) {
    const plcopen::PLCOpenXML* whole_plc = documents.WholePLC();
    // Without a whole-PLC document nothing is checked or reported, and the caller gets the same
    // empty list as for a project without findings.
    if (whole_plc == nullptr) return {};
    projectcheck::Findings findings = projectcheck::CheckProject(*whole_plc, blocks);
    projectcheck::ReportFindings(findings, progress);
    return findings;
}

namespace {

std::optional<std::filesystem::path> ChecksFilePath(const std::string& project_dir,
                                                    const std::string& project_name, Progress& progress) {
    // The project name is handed over as a path part of its own, so GuardedPath can reject it. A
    // rejection is reported here, which is why the callers simply return on an empty optional.
    auto path = GuardedPath(PathFromUtf8(project_dir), {project_name, "cfg", "checks.json"});
    if (!path) {
        progress.UpdateWarning(projectcheck::kCheckStep, path.error().text);
        return std::nullopt;
    }
    return *path;
}

std::string ChecksFileText(const projectcheck::Findings& findings) {
    // Names come from the DMS: bytes that are no UTF-8 are replaced rather than failing the file.
    return projectcheck::FindingsJson(findings).dump(2, ' ', false,
                                                     nlohmann::ordered_json::error_handler_t::replace) +
           "\n";
}

}  // namespace

void StageChecksFile(const projectcheck::Findings& findings, const std::string& project_dir,
                     const std::string& project_name, StagedFiles& files, Progress& progress) {
    auto path = ChecksFilePath(project_dir, project_name, progress);
    if (!path) return;
    if (auto staged = files.Stage(*path, ChecksFileText(findings)); !staged) {
        progress.UpdateWarning(projectcheck::kCheckStep, staged.error().text);
    }
}

void WriteChecksFile(const projectcheck::Findings& findings, const std::string& project_dir,
                     const std::string& project_name, Progress& progress) {
    auto path = ChecksFilePath(project_dir, project_name, progress);
    if (!path) return;
    if (auto written = WriteFileAtomically(*path, ChecksFileText(findings)); !written) {
        progress.UpdateWarning(projectcheck::kCheckStep, written.error().text);
    }
}

// Builds the error and nothing else. The caller decides whether there are findings at all, and
// must have written cfg/checks.json and held back the documents for the text to be true. One
// finding reads "1 problem", three read "3 problems".
Error StrictChecksFailure(const projectcheck::Findings& findings) {
    return Error::Of(ErrorKind::InvalidInput,
                     fmt::format("the check of the generated project found {} problem{} (strict checks), "
                                 "listed in cfg/checks.json; no document was written",
                                 findings.size(), findings.size() == 1 ? "" : "s"));
}

}  // namespace kodrun::service

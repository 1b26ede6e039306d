#pragma once
// The check of the generated project as a stage of the generation: what the catalogue tells the check
// about the library's blocks, the warning rows, and "<project>/cfg/checks.json".
#include <string>

#include "catalogue/plc_lib.hpp"
#include "common/progress.hpp"
#include "common/staged_files.hpp"
#include "projectcheck/project_check.hpp"
#include "service/plcopen_documents.hpp"

namespace kodrun::service {

// The blocks the plant's declarations describe: per object type its block "FB_<type>" (and its global
// structure, when it has one) with the in/outs and the types of the members a structure value sets.
projectcheck::BlockTypes CatalogueBlockTypes(const catalogue::PLCLibs& libraries,
                                             const std::string& platform);

// Checks the whole-PLC document and reports each finding as a warning row.
projectcheck::Findings CheckGeneratedProject(const PLCOpenXMLDocuments& documents,
                                             const projectcheck::BlockTypes& blocks, Progress& progress);

// The findings as "<project folder>/<project name>/cfg/checks.json", staged with the generation's other
// files; a failure is a warning.
void StageChecksFile(const projectcheck::Findings& findings, const std::string& project_dir,
                     const std::string& project_name, StagedFiles& files, Progress& progress);
// The same written at once, for a generation that fails on its findings: the user reads why there.
void WriteChecksFile(const projectcheck::Findings& findings, const std::string& project_dir,
                     const std::string& project_name, Progress& progress);

// The failure of a generation with strict checks that found something.
Error StrictChecksFailure(const projectcheck::Findings& findings);

}  // namespace kodrun::service

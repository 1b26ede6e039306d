#pragma once
// The driver of the assemblers: builds the PLCopen XML documents of one kind for the PLC of a
// generation and writes them into the project's "cfg" folder.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/plc_type.hpp"
#include "common/progress.hpp"
#include "common/result.hpp"
#include "common/staged_files.hpp"
#include "dms/dms_object.hpp"
#include "plcopen/assembler_builder.hpp"
#include "plcopen/change_index.hpp"
#include "plcopen/object_ids.hpp"
#include "stcode/change_list.hpp"
#include "stcode/generation_inputs.hpp"
#include "stcode/st_code.hpp"

namespace kodrun::plcopen {

// The assembler of the platform (any case); other platforms fail with "platform '%s' not implemented".
Result<std::unique_ptr<PLCOpenXMLBuilder>> GetTargetSystem(const std::string& platform, GenerateType kind,
                                                           Progress& progress, DocumentStamp stamp = {});

// The placeholder "#IoStandard" first, then one reference per object version of the PLC library.
input::Libraries LibraryList(const std::string& library_name, const std::vector<std::string>& versions,
                             const std::string& vendor);

// An empty library vendor of the definition becomes the maker's company name. The pipeline applies it
// before the documents are built, so the later stages see the same vendor the documents name.
void DefaultLibraryVendor(catalogue::PLCDefinition& definition, const HeaderSettings& settings = {});

// Completes a document once its project structure is in place and before it is written: called for each
// application of the document, in order. The layers above this module (the IO mapping) come in through
// it, so this module needs none of them; an error ends the driver and nothing is written for the document.
// The stamp is the document's: what the completion adds takes its ids and times from it too.
using DocumentCompletion = std::function<Result<void>(const std::string& application, PLCOpenXML& document,
                                                      GenerateType kind, const DocumentStamp& stamp)>;

// The names (without ".xml") of the files GeneratePLCOpenXML writes for the kind, in the order it writes
// them.
std::vector<std::string> DocumentFileNames(const std::string& file_name,
                                           const std::vector<catalogue::Application>& applications,
                                           GenerateType kind);

// The paths "<project folder>/<project name>/cfg/<name>.xml" of DocumentFileNames, each checked.
Result<std::vector<std::filesystem::path>> DocumentPaths(const stcode::GenerationInputs& inputs,
                                                         const std::string& file_name, GenerateType kind);

// A finished document and the file it goes to.
struct BuiltDocument {
    std::filesystem::path Path;
    PLCOpenXML Document;
    // The elements the change summary compares, of a whole-PLC document; the other kinds are not compared.
    std::optional<DocumentElements> Elements;
};

// One document holding every application of the definition, or for GenerateTypeFiles one per
// application named file_name followed by the application name, each for
// "<project folder>/<project name>/cfg/<name>.xml". The programs are the precompiler's. Nothing is
// written, so a caller can look at every document before any file changes.
Result<std::vector<BuiltDocument>> BuildPLCOpenXML(const stcode::GenerationInputs& inputs,
                                                   const stcode::STCodeList& programs,
                                                   const std::string& file_name, const catalogue::PLC& plc,
                                                   const dms::DMSObjects& objects, GenerateType kind,
                                                   const HeaderSettings& settings = {},
                                                   const DocumentCompletion& complete = {});

// Stages the documents' files in order; the first failure ends it. With the change index, a document with
// elements gets its index "changes.index" staged beside it, which the next generation compares against.
Result<void> StageBuiltDocuments(const std::vector<BuiltDocument>& documents, StagedFiles& files,
                                 bool with_change_index = false);

// BuildPLCOpenXML, then StageBuiltDocuments; gives the documents' changes.
Result<std::vector<stcode::Change>> GeneratePLCOpenXML(
    const stcode::GenerationInputs& inputs, const stcode::STCodeList& programs, const std::string& file_name,
    const catalogue::PLC& plc, const dms::DMSObjects& objects, GenerateType kind, StagedFiles& files,
    const HeaderSettings& settings = {}, const DocumentCompletion& complete = {});

}  // namespace kodrun::plcopen

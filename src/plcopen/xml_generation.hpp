#pragma once
// The driver of the assemblers: builds the PLCopen XML documents of one kind for the PLC of a
// generation and writes them into the project's "cfg" folder.
#include <memory>
#include <string>
#include <vector>

#include "catalogue/plc_type.hpp"
#include "common/progress.hpp"
#include "common/result.hpp"
#include "dms/dms_object.hpp"
#include "plcopen/assembler_builder.hpp"
#include "stcode/precompiler.hpp"

namespace kodrun::plcopen {

// The assembler of the platform (any case); other platforms fail with "platform '%s' not implemented".
Result<std::unique_ptr<PLCOpenXMLBuilder>> GetTargetSystem(const std::string& platform, GenerateType kind,
                                                           Progress& progress);

// The placeholder "#IoStandard" first, then one reference per object version of the PLC library.
input::Libraries LibraryList(const std::string& library_name, const std::vector<std::string>& versions,
                             const std::string& vendor);

// One document holding every application of the definition, or for GenerateTypeFiles one per
// application named file_name followed by the application name, each written to
// "<project folder>/<project name>/cfg/<name>.xml". An empty library vendor of the definition is set
// to the maker's company name for the rest of the run.
Result<void> GeneratePLCOpenXML(stcode::Precompiler& precompiler, const std::string& file_name,
                                const catalogue::PLC& plc, const dms::DMSObjects& objects, GenerateType kind,
                                const HeaderSettings& settings = {});

}  // namespace kodrun::plcopen

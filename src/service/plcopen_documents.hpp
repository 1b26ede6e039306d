#pragma once
// The three PLCopen XML documents of a generation: the whole PLC, the applications and one file per
// application, each completed by the IO mapping of its applications and written into the project's
// "cfg" folder. They share only what they read (the inputs, the programs, the plant), so they are built
// two at a time; what they report reaches the reporter, and what they change the change list, in the
// order of the serial run. All are built before any is staged, so the generated project can be checked
// first.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/plc_type.hpp"
#include "common/result.hpp"
#include "common/staged_files.hpp"
#include "dms/dms_object.hpp"
#include "iomap/io_map_builder.hpp"
#include "plcopen/xml_generation.hpp"
#include "stcode/change_list.hpp"
#include "stcode/generation_inputs.hpp"
#include "stcode/st_code.hpp"

namespace kodrun::service {

inline constexpr unsigned kDocumentWorkers = 2;

// A document that failed, under the stage label of its kind ("GeneratePLCOpenXMLApp").
struct DocumentFailure {
    std::string Label;
    Error Failure;
};

// Checked before each document is started, on the thread that builds it: an error stops the generation
// under the document's label.
using CancelCheck = std::function<std::optional<Error>()>;

struct PLCOpenXMLDocuments {
    // The IO map builders of the one-per-application documents, the ones the target stage gets.
    iomap::IOMapBuilderList Builders;
    // The documents of each kind in the order of the serial run, with the stage label of the kind.
    struct OfKind {
        std::string Label;
        plcopen::GenerateType Kind;
        std::vector<plcopen::BuiltDocument> Documents;
    };
    std::vector<OfKind> Kinds;
    // What the whole-PLC document changes against the one it replaces; the earlier elements are read
    // while the documents are built.
    std::vector<stcode::Change> Changes;

    // The document of the whole PLC: it holds every element the other kinds hold. Null when the
    // definition has no application.
    const plcopen::PLCOpenXML* WholePLC() const;
};

// Builds the documents, up to `workers` at a time, and writes nothing. The first document that fails
// in the serial order decides the error; documents after it are not started.
tl::expected<PLCOpenXMLDocuments, DocumentFailure> BuildPLCOpenXMLDocuments(
    const stcode::GenerationInputs& inputs, const stcode::STCodeList& programs, const catalogue::PLC& plc,
    const dms::DMSObjects& objects, const CancelCheck& cancelled, unsigned workers = kDocumentWorkers);

// Stages the files in the serial order, so of two documents of the same file the later one wins as
// before. Checked for a cancel first.
tl::expected<void, DocumentFailure> StagePLCOpenXMLDocuments(const PLCOpenXMLDocuments& documents,
                                                             const CancelCheck& cancelled,
                                                             StagedFiles& files);

}  // namespace kodrun::service

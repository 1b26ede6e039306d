#pragma once
// The three PLCopen XML documents of a generation: the whole PLC, the applications and one file per
// application, each completed by the IO mapping of its applications and written into the project's
// "cfg" folder. They share only what they read (the inputs, the programs, the plant), so they are built
// two at a time; what they report reaches the reporter, and what they change the change list, in the
// order of the serial run.
#include <functional>
#include <optional>
#include <string>

#include "catalogue/plc_type.hpp"
#include "common/result.hpp"
#include "common/staged_files.hpp"
#include "dms/dms_object.hpp"
#include "iomap/io_map_builder.hpp"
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

struct DocumentProducts {
    // The builders of the one-per-application documents, which the target stage gets.
    iomap::IOMapBuilderList IOMapBuilders;
    // What the documents change against the ones they replace.
    std::vector<stcode::Change> Changes;
};

// Builds the documents, up to `workers` at a time, and stages their files. The first document that fails
// in the serial order decides the error; documents after it are not started. Documents whose files would
// overwrite each other are built one after the other, so the last one staged wins as before.
tl::expected<DocumentProducts, DocumentFailure> GeneratePLCOpenXMLDocuments(
    const stcode::GenerationInputs& inputs, const stcode::STCodeList& programs, const catalogue::PLC& plc,
    const dms::DMSObjects& objects, const CancelCheck& cancelled, StagedFiles& files,
    unsigned workers = kDocumentWorkers);

}  // namespace kodrun::service

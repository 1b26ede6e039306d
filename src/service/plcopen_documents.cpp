#include "service/plcopen_documents.hpp"

#include <iterator>
#include <set>
#include <vector>

#include "common/ordered_jobs.hpp"
#include "common/text_case.hpp"
#include "iomap/io_map_builder_codesys.hpp"
#include "plcopen/xml_generation.hpp"

namespace kodrun::service {
namespace {

struct PLCOpenXMLDocument {
    const char* file_name;
    plcopen::GenerateType kind;
    const char* label;
};

// In the order of the serial run.
constexpr PLCOpenXMLDocument kDocuments[] = {
    {"PLCOpenXMLImportPLC", plcopen::GenerateTypePLC, "GeneratePLCOpenXMLPLC"},
    {"PLCOpenXMLImportApp", plcopen::GenerateTypeApp, "GeneratePLCOpenXMLApp"},
    {"PLCOpenXMLImport", plcopen::GenerateTypeFiles, "GeneratePLCOpenXMLFiles"},
};
constexpr std::size_t kDocumentCount = std::size(kDocuments);
// The builders of the one-per-application documents are the ones the target stage gets.
constexpr std::size_t kBuildersKept = 2;
static_assert(kDocuments[kBuildersKept].kind == plcopen::GenerateTypeFiles);

// An application named "PLC" or "App" gives a file of the same name as a whole-PLC or applications
// document; a folder on Windows also takes names that differ only in letter case for the same file.
bool DocumentsShareAFile(const std::vector<catalogue::Application>& applications) {
    std::set<std::string> names;
    for (const PLCOpenXMLDocument& document : kDocuments) {
        for (const std::string& name :
             plcopen::DocumentFileNames(document.file_name, applications, document.kind)) {
            if (!names.insert(AsciiUpper(name)).second) return true;
        }
    }
    return false;
}

}  // namespace

tl::expected<DocumentProducts, DocumentFailure> GeneratePLCOpenXMLDocuments(
    const stcode::GenerationInputs& inputs, const stcode::STCodeList& programs, const catalogue::PLC& plc,
    const dms::DMSObjects& objects, const CancelCheck& cancelled, StagedFiles& files, unsigned workers) {
    // Every document carries the IO mapping of its applications, with builders of its own, and records
    // its changes in a list of its own.
    iomap::IOMapBuilderList builders[kDocumentCount];
    std::vector<stcode::Change> changes[kDocumentCount];
    std::vector<OrderedJob> jobs;
    for (std::size_t index = 0; index < kDocumentCount; ++index) {
        jobs.push_back([&, index](Progress& reporter) -> Result<void> {
            if (auto stop = cancelled()) return fail(*stop);
            const PLCOpenXMLDocument& document = kDocuments[index];
            const stcode::GenerationInputs own = inputs.ReportingTo(reporter);
            auto generated =
                plcopen::GeneratePLCOpenXML(own, programs, document.file_name, plc, objects, document.kind,
                                            files, {}, iomap::IOMapCompletion(own, builders[index]));
            if (!generated) return fail(generated.error());
            changes[index] = std::move(*generated);
            return {};
        });
    }
    // Files that overwrite each other are written in the serial order, so the same one ends up on disk.
    const unsigned running = DocumentsShareAFile(inputs.Definition.General.Applications) ? 1 : workers;
    if (auto failed = RunJobsInOrder(jobs, inputs.Reporter, running)) {
        return tl::unexpected(DocumentFailure{kDocuments[failed->Index].label, std::move(failed->Failure)});
    }
    DocumentProducts products{std::move(builders[kBuildersKept]), {}};
    for (auto& job_changes : changes) {
        products.Changes.insert(products.Changes.end(), std::make_move_iterator(job_changes.begin()),
                                std::make_move_iterator(job_changes.end()));
    }
    return products;
}

}  // namespace kodrun::service

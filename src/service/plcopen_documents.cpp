/*
 * Builds the PLCopen XML documents of a generation in memory and later puts them into the staged
 * files. BuildPLCOpenXMLDocuments turns the table of kinds into jobs, runs them through
 * RunJobsInOrder and collects their results by index, so the outcome follows the table and not the
 * order in which threads finish. A side job reads the elements of the document being replaced, and
 * the comparison after the jobs fills the change list. StagePLCOpenXMLDocuments then takes that
 * result as it is and builds nothing.
 */
#include "service/plcopen_documents.hpp"

#include <iterator>
#include <vector>

#include "common/ordered_jobs.hpp"
#include "iomap/io_map_builder_codesys.hpp"
#include "plcopen/change_summary.hpp"

namespace kodrun::service {
namespace {

// One row per kind; the label names the stage in errors.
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
// Reordering the table would hand the target stage the wrong builders; this stops the build
// instead.
static_assert(kDocuments[kBuildersKept].kind == plcopen::GenerateTypeFiles);

// WholePLC takes the first kind for the whole PLC.
static_assert(kDocuments[0].kind == plcopen::GenerateTypePLC);

}  // namespace

const plcopen::PLCOpenXML* PLCOpenXMLDocuments::WholePLC() const {
    if (Kinds.empty() || Kinds.front().Documents.empty()) return nullptr;
    return &Kinds.front().Documents.front().Document;
}

tl::expected<PLCOpenXMLDocuments, DocumentFailure> BuildPLCOpenXMLDocuments(
    const stcode::GenerationInputs& inputs, const stcode::STCodeList& programs, const catalogue::PLC& plc,
    const dms::DMSObjects& objects, const CancelCheck& cancelled, unsigned workers) {
    // Every document carries the IO mapping of its applications, with builders of its own.
    iomap::IOMapBuilderList builders[kDocumentCount];
    // One slot per kind: each document job writes only its own index, so the slots need no lock.
    std::vector<plcopen::BuiltDocument> built[kDocumentCount];
    std::optional<plcopen::DocumentElements> earlier;
    std::vector<OrderedJob> jobs;
    // Parallel to jobs, since the PLC adds two: the labels run PLC, PLC, App, Files, so a failure
    // at index 2 is GeneratePLCOpenXMLApp.
    std::vector<const char*> labels;
    for (std::size_t index = 0; index < kDocumentCount; ++index) {
        // Captures locals by reference, so no job may outlast the RunJobsInOrder call below; index
        // is copied because the loop changes it.
        jobs.push_back([&, index](Progress& reporter) -> Result<void> {
            if (auto stop = cancelled()) return fail(*stop);
            const PLCOpenXMLDocument& document = kDocuments[index];
            const stcode::GenerationInputs own = inputs.ReportingTo(reporter);
            auto documents =
                plcopen::BuildPLCOpenXML(own, programs, document.file_name, plc, objects, document.kind, {},
                                         iomap::IOMapCompletion(own, builders[index]));
            if (!documents) return fail(documents.error());
            built[index] = std::move(*documents);
            return {};
        });
        labels.push_back(kDocuments[index].label);
        if (kDocuments[index].kind != plcopen::GenerateTypePLC) continue;
        // The earlier elements are read beside the building of the document; the job comes right after
        // the document's, so what it reports stays where the serial run reports it. A path the document
        // cannot have fails its own job first.
        jobs.push_back([&, index](Progress& reporter) -> Result<void> {
            const PLCOpenXMLDocument& document = kDocuments[index];
            auto paths = plcopen::DocumentPaths(inputs, document.file_name, document.kind);
            if (!paths || paths->empty()) return {};
            earlier = plcopen::EarlierElements(paths->front(), reporter);
            return {};
        });
        labels.push_back(kDocuments[index].label);
    }
    if (auto failed = RunJobsInOrder(jobs, inputs.Reporter, workers)) {
        return tl::unexpected(DocumentFailure{labels[failed->Index], std::move(failed->Failure)});
    }
    PLCOpenXMLDocuments documents;
    documents.Builders = std::move(builders[kBuildersKept]);
    for (std::size_t index = 0; index < kDocumentCount; ++index) {
        for (const plcopen::BuiltDocument& document : built[index]) {
            // Without both sides there is nothing to compare, and no changes are listed.
            if (!document.Elements || !earlier) continue;
            std::vector<stcode::Change> changes =
                plcopen::CompareDocumentElements(*earlier, *document.Elements);
            documents.Changes.insert(documents.Changes.end(), std::make_move_iterator(changes.begin()),
                                     std::make_move_iterator(changes.end()));
        }
        // Moves the documents out, so it must follow the comparison that reads them.
        documents.Kinds.push_back({kDocuments[index].label, kDocuments[index].kind, std::move(built[index])});
    }
    return documents;
}

tl::expected<void, DocumentFailure> StagePLCOpenXMLDocuments(const PLCOpenXMLDocuments& documents,
                                                             const CancelCheck& cancelled,
                                                             StagedFiles& files) {
    for (const PLCOpenXMLDocuments::OfKind& kind : documents.Kinds) {
        // Asked again before each kind; kinds staged earlier stay in files when a later one stops
        // or fails.
        if (auto stop = cancelled()) return tl::unexpected(DocumentFailure{kind.Label, std::move(*stop)});
        const bool with_change_index = kind.Kind == plcopen::GenerateTypePLC;
        if (auto staged = plcopen::StageBuiltDocuments(kind.Documents, files, with_change_index); !staged) {
            return tl::unexpected(DocumentFailure{kind.Label, staged.error()});
        }
    }
    return {};
}

}  // namespace kodrun::service

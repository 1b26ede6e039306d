#include "service/plcopen_documents.hpp"

#include <iterator>
#include <vector>

#include "common/ordered_jobs.hpp"
#include "iomap/io_map_builder_codesys.hpp"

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
    std::vector<plcopen::BuiltDocument> built[kDocumentCount];
    std::vector<OrderedJob> jobs;
    for (std::size_t index = 0; index < kDocumentCount; ++index) {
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
    }
    if (auto failed = RunJobsInOrder(jobs, inputs.Reporter, workers)) {
        return tl::unexpected(DocumentFailure{kDocuments[failed->Index].label, std::move(failed->Failure)});
    }
    PLCOpenXMLDocuments documents;
    documents.Builders = std::move(builders[kBuildersKept]);
    for (std::size_t index = 0; index < kDocumentCount; ++index) {
        for (plcopen::BuiltDocument& document : built[index]) {
            documents.Changes.insert(documents.Changes.end(),
                                     std::make_move_iterator(document.Changes.begin()),
                                     std::make_move_iterator(document.Changes.end()));
            document.Changes.clear();
        }
        documents.Kinds.push_back({kDocuments[index].label, kDocuments[index].kind, std::move(built[index])});
    }
    return documents;
}

tl::expected<void, DocumentFailure> StagePLCOpenXMLDocuments(const PLCOpenXMLDocuments& documents,
                                                             const CancelCheck& cancelled,
                                                             StagedFiles& files) {
    for (const PLCOpenXMLDocuments::OfKind& kind : documents.Kinds) {
        if (auto stop = cancelled()) return tl::unexpected(DocumentFailure{kind.Label, std::move(*stop)});
        if (auto staged = plcopen::StageBuiltDocuments(kind.Documents, files); !staged) {
            return tl::unexpected(DocumentFailure{kind.Label, staged.error()});
        }
    }
    return {};
}

}  // namespace kodrun::service

#pragma once
// The per-application IO map builder of CODESYS, the handler that picks a builder for a platform, and
// how the pipeline hands the builders' tasks to the definition.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/progress.hpp"
#include "iomap/io_config.hpp"
#include "iomap/io_map_builder.hpp"
#include "plcopen/assembler_builder.hpp"
#include "plcopen/xml_generation.hpp"
#include "stcode/generation_inputs.hpp"

namespace kodrun::iomap {

class IOMapBuilderCodesys : public IOMapBuilder {
  public:
    explicit IOMapBuilderCodesys(Progress& progress, plcopen::HeaderSettings header = {})
        : server(progress), header_(std::move(header)) {}

    // An application without an IO mapping document is logged and gets none.
    Result<void> GenerateIOMap(const std::string& application, const std::string& platform,
                               plcopen::PLCOpenXML& document, plcopen::GenerateType kind) override;
    std::vector<catalogue::PLCTask> GetTasks() const override;
    std::optional<std::vector<catalogue::LibraryInfos>> Getlibraries() const override;
    void SetIOConfigDir(std::string folder) override { IOConfigDir = std::move(folder); }
    void SetProjectConfigDir(std::string folder) override { ProjectConfigDir = std::move(folder); }
    void SetRIOLibsDir(std::string folder) override { RIOLibsDir = std::move(folder); }
    void SetDocumentStamp(const plcopen::DocumentStamp& stamp) override { stamp_ = stamp; }

    std::string IOConfigDir;
    std::string RIOLibsDir;
    std::string ProjectConfigDir;
    plcopen::DocumentStamp stamp_;
    std::optional<std::vector<Task>> Tasks;
    std::optional<std::vector<iomap::LibraryInfos>> LibraryInfos;

  private:
    Progress& server;
    plcopen::HeaderSettings header_;
};

struct IOMapHandler {
    Progress& server;

    // CODESYS (any case) gives a builder; LOGICALS none and no error; other platforms
    // "platform '%s' not implemented".
    Result<std::shared_ptr<IOMapBuilder>> GetTargetSystem(const std::string& platform) const;
};

// The completion of the PLCopen XML driver that gives each application of a document its IO mapping:
// a builder per application from the handler, entered in `builders` (replacing an earlier one).
plcopen::DocumentCompletion IOMapCompletion(const stcode::GenerationInputs& inputs,
                                            IOMapBuilderList& builders);

// The definition with each builder's IO tasks appended to its application's task list, in the
// definition's application order.
catalogue::PLCDefinition WithIOTasks(catalogue::PLCDefinition definition, const IOMapBuilderList& builders);

}  // namespace kodrun::iomap

#pragma once
// The generation configuration: owns the catalogue loaders for the life of the process and runs
// generations.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/platform_handler.hpp"
#include "catalogue/plc_definition_handler.hpp"
#include "catalogue/plc_lib_handler.hpp"
#include "catalogue/plc_protocol_handler.hpp"
#include "catalogue/plc_types_handler.hpp"
#include "common/progress.hpp"
#include "common/result.hpp"
#include "dms/source_system.hpp"
#include "projectcheck/finding.hpp"
#include "service/arguments.hpp"
#include "service/generation_cancel.hpp"
#include "service/generation_options.hpp"
#include "service/generation_worker.hpp"
#include "target/generator_handler.hpp"

namespace kodrun::service {

inline constexpr const char* kCfgDir = "../cfg/KodrunX";

struct GenerationResult {
    catalogue::PLCDefinition Definition;
    std::string Status;  // the target generator's result text, or the dry run's summary
    projectcheck::Findings Findings;
    bool DryRun = false;
};

class KodrunConfig {
  public:
    explicit KodrunConfig(Progress& progress) : progress_(progress) {}
    // The running generation is cancelled and waited for before anything it uses goes away.
    ~KodrunConfig() { StopGenerations(); }
    KodrunConfig(const KodrunConfig&) = delete;
    KodrunConfig& operator=(const KodrunConfig&) = delete;

    // Cancels the running generation, waits for it to end and drops the waiting ones.
    void StopGenerations() {
        Cancel();
        Worker.Stop();
    }

    // Shutting down: DMS exchanges are abandoned and a running generation writes nothing more.
    // Safe from any thread.
    void Cancel() { cancel_->ShutDown(); }
    // A generation for a client, until the returned run ends: the run's ClientGoneHook cancels it as
    // shutting down does, for this generation only.
    std::unique_ptr<GenerationCancel::Run> BeginGeneration() { return cancel_->Begin(); }

    // Creates the loaders (writing defaults back into empty options), registers nothing itself,
    // loads the catalogue and sets the status to "Idle" when loading succeeded.
    Result<void> Init(Arguments& args);
    Result<void> InitHandlers();

    // Runs one generation for the request; every stage reports through the progress reporter, and the
    // first failing stage ends it. Callers run generations one at a time.
    Result<GenerationResult> Generate(const catalogue::PLCGeneral& request,
                                      const GenerationOptions& options = {});

    std::unique_ptr<target::GeneratorHandler> Generator;
    std::unique_ptr<catalogue::PlatformHandler> Platforms;
    std::unique_ptr<catalogue::PLCDefinitionHandler> PLCDefintion;
    std::unique_ptr<catalogue::PLCProtocolHandler> ProtocolHandler;
    std::unique_ptr<catalogue::PLCTypesHandler> PLCTypes;
    std::unique_ptr<catalogue::PLCLibsHandler> PLCLibs;
    // Each generation opens a DMS session of its own with this time limit.
    std::chrono::milliseconds DmsTimeLimit = dms::kDefaultDmsTimeLimit;
    // Folders the stages read, as the options gave them at start-up.
    std::string TemplateDir;
    std::string IOMapConfigDir;
    std::string RIOLibsDir;
    std::string CfgDir;  // the configuration root; kCfgDir unless set before Init
    // Name-based object ids and one fixed time in every generated file (option -reproducible).
    bool Reproducible = false;
    // Every generation as if it asked for strict checks (option -strict-checks).
    bool StrictChecks = false;
    // Plant values that do not fit their types fail every generation (option -strict-values), as the
    // request's "strictValues" does for one.
    bool StrictValues = false;
    // Runs the generations, one at a time.
    GenerationWorker Worker;

    Progress& progress() { return progress_; }

  private:
    Progress& progress_;
    const std::shared_ptr<GenerationCancel> cancel_ = std::make_shared<GenerationCancel>();
    // Why start-up made no target-generator factory (no project folder): every generation fails with it.
    std::optional<Error> generator_failure_;
};

}  // namespace kodrun::service

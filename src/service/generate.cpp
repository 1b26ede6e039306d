// One generation, stage by stage; each stage reports its failure once, under its fixed label.
#include "catalogue/task_assignment.hpp"
#include "dms/add_tasks.hpp"
#include "service/kodrun_config.hpp"

namespace kodrun::service {
namespace {

void StatusStep(Progress& progress, const std::string& step) {
    progress.UpdateStatus("Generating...", status_word::kNone, step, status_word::kNone);
}

}  // namespace

Result<GenerationResult> KodrunConfig::Generate(const catalogue::PLCGeneral& request) {
    // The stages use and change this copy, never the caller's record.
    catalogue::PLCGeneral general = request;
    progress_.ResetStates();

    StatusStep(progress_, "Initialisation");
    progress_.LogInfo("Start generation");

    auto stage_failed = [this](const char* label, const Error& error) -> tl::unexpected<Error> {
        progress_.SetError(label, error);
        return fail(error);
    };

    auto plc_type = PLCTypes->GetPLCType(general.Platform, general.PLCType);
    if (!plc_type) return stage_failed("GetPLCType", plc_type.error());

    auto definition = PLCDefintion->Generate(general);
    if (!definition) return stage_failed("PLCDefintion.Generate", definition.error());

    auto libraries = PLCLibs->InitGen(definition->General);
    if (!libraries) return stage_failed("PLCLibs.Init", libraries.error());

    if (auto connected = SourceSystem->Init(definition->General.Source); !connected) {
        return stage_failed("SourceSystem.Init", connected.error());
    }

    StatusStep(progress_, "Reading objects");
    auto objects = SourceSystem->GetOBJECTs(*libraries, "", 0, definition->General.Applications);
    if (!objects) return stage_failed("SourceSystem.GetOBJECTs", objects.error());

    StatusStep(progress_, "Reading values");
    auto values = SourceSystem->GetDMSValues(*libraries, definition->General.Platform);
    if (!values) return stage_failed("SourceSystem.GetDMSValues", values.error());

    if (auto tasks = dms::AddTasks(*definition, *values, definition->General.Applications); !tasks) {
        return stage_failed("Add Tasks", tasks.error());
    }

    StatusStep(progress_, "Precompiling");
    return stage_failed("Precompiling", Error{kStagesNotBuilt});
}

}  // namespace kodrun::service

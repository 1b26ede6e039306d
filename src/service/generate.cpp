// One generation, stage by stage; each stage reports its failure once, under its fixed label.
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>

#include <nlohmann/json.hpp>

#include "catalogue/task_assignment.hpp"
#include "common/duration.hpp"
#include "common/file_io.hpp"
#include "common/path_guard.hpp"
#include "common/utf8_path.hpp"
#include "common/written_time.hpp"
#include "dms/add_tasks.hpp"
#include "iomap/io_map_builder_codesys.hpp"
#include "plcopen/xml_generation.hpp"
#include "service/kodrun_config.hpp"
#include "service/plcopen_documents.hpp"
#include "stcode/precompiler.hpp"

namespace kodrun::service {
namespace {

void StatusStep(Progress& progress, const std::string& step) {
    progress.UpdateStatus("Generating...", status_word::kNone, step, status_word::kNone);
}

// The project's "cfg" and "plc" folders below "<project folder>/<project name>", each made with its
// missing parents when it does not exist yet. The project name comes from the DMS, so it is checked
// before any folder is made.
Result<void> MakeProjectFolders(const std::string& project_dir, const std::string& project_name) {
    if (auto checked = CheckName(project_name, "project name"); !checked) return fail(checked.error());
    for (const char* folder : {"cfg", "plc"}) {
        auto path = GuardedPath(PathFromUtf8(project_dir), {project_name, folder});
        if (!path) return fail(path.error());
        std::error_code code;
        if (std::filesystem::is_directory(*path, code)) continue;
        std::filesystem::create_directories(*path, code);
        if (code) return fail(ErrorKind::IO, "mkdir {}: {}", Utf8Of(*path), SystemErrorText(code));
    }
    return {};
}

// The time every file of the generation names: in reproducible mode SOURCE_DATE_EPOCH when it is set,
// otherwise the generation's start.
Result<WrittenTime> GenerationTime(bool reproducible, TimePoint started) {
    if (!reproducible) return WrittenTime{started, false};
    auto epoch = SourceDateEpoch();
    if (!epoch) return fail(epoch.error());
    if (*epoch) return WrittenTime{**epoch, true};
    return WrittenTime{started, false};
}

// The summary as a state of the generation and the full list in "<project>/cfg/changes.json"; a
// failed write is a warning, the documents are written already.
void ReportChanges(Progress& progress, const stcode::ChangeList& changes, const std::string& project_dir,
                   const std::string& project_name) {
    const std::string summary = changes.Summary();
    progress.AddState("Changes: " + summary, "");
    progress.LogInfo("Changes since the last generation: " + summary);
    auto path = GuardedPath(PathFromUtf8(project_dir), {project_name, "cfg", "changes.json"});
    if (!path) {
        progress.UpdateWarning("Changes", path.error().text);
        return;
    }
    // Names come from the DMS: bytes that are no UTF-8 are replaced rather than failing the file.
    const std::string text =
        changes.ToJson().dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (auto written = WriteFileAtomically(*path, text + "\n"); !written) {
        progress.UpdateWarning("Changes", written.error().text);
    }
}

}  // namespace

Result<GenerationResult> KodrunConfig::Generate(const catalogue::PLCGeneral& request) {
    // Completed (a default application) by the definition stage, never the caller's record.
    catalogue::PLCGeneral completed = request;
    progress_.ResetStates();
    const auto started = std::chrono::steady_clock::now();

    StatusStep(progress_, "Initialisation");
    progress_.LogInfo("Start generation");

    auto stage_failed = [this](const char* label, const Error& error) -> tl::unexpected<Error> {
        progress_.SetError(label, error);
        return fail(error);
    };
    // Checked before every stage that writes: once the service shuts down or the client has gone, nothing
    // more is written.
    auto cancelled = [this] { return cancel_->Reason(); };

    if (!Generator) {
        return stage_failed("NewGeneratorHandler",
                            generator_failure_.value_or(Error{"no target generator was made at start-up"}));
    }

    auto written_time = GenerationTime(Reproducible, Now());
    if (!written_time) return stage_failed("SourceDateEpoch", written_time.error());

    auto plc_type = PLCTypes->GetPLCType(completed.Platform, completed.PLCType);
    if (!plc_type) return stage_failed("GetPLCType", plc_type.error());

    auto definition = PLCDefintion->Generate(completed);
    if (!definition) return stage_failed("PLCDefintion.Generate", definition.error());
    // From here on every stage reads the one request the definition holds, with what later stages add.
    const catalogue::PLCGeneral& general = definition->General;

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

    stcode::ChangeList changes;
    const stcode::GenerationInputs inputs{
        .General = general,
        .Definition = *definition,
        .LibraryName = general.LibraryName,
        .LibraryNamespace =
            catalogue::PLCLibsHandler::GetLibNamespace(general.LibraryName, general.LibraryVersion),
        .LibraryVersions = values->GetUsedLibVersions(),
        .ProjectName = SourceSystem->ProjectName(),
        .ProjectDir = Generator->ProjectDir(),
        .LibsGenDir = PLCLibs->GetBaseGenDir(),
        .TemplateDir = TemplateDir,
        .IOMapConfigDir = IOMapConfigDir,
        .RIOLibsDir = RIOLibsDir,
        .ProtocolHandler = *ProtocolHandler,
        .SourceSystem = *SourceSystem,
        .Reporter = progress_,
        .Reproducible = Reproducible,
        .Time = *written_time,
        .Changes = &changes,
    };

    StatusStep(progress_, "Precompiling");
    auto precompiler = stcode::Precompiler::Create(inputs);
    if (!precompiler) return stage_failed("NewPrecompiler", precompiler.error());

    if (auto added = (*precompiler)->AddObjects(*objects); !added) {
        return stage_failed("AddObjects", added.error());
    }

    if (auto stop = cancelled()) return stage_failed("MakeDir", *stop);
    if (auto passable = Generator->CheckProject(inputs.ProjectName, *definition); !passable) {
        return stage_failed("MakeDir", passable.error());
    }
    if (auto made = MakeProjectFolders(inputs.ProjectDir, inputs.ProjectName); !made) {
        return stage_failed("MakeDir", made.error());
    }

    if (auto stop = cancelled()) return stage_failed("GenerateProgramSTCode", *stop);
    auto programs = (*precompiler)->GenerateProgramSTCode(general.Protocol);
    if (!programs) return stage_failed("GenerateProgramSTCode", programs.error());

    auto protocols = ProtocolHandler->GetProtocolsByPlatform(general.Platform);
    if (!protocols) return stage_failed("GetProtocolsByPlatform", protocols.error());

    if (auto added = catalogue::AddModbusTaskToDefinition(general, *protocols, *definition); !added) {
        return stage_failed("Add modbustask to definition", added.error());
    }

    StatusStep(progress_, "Generate PLCOpenXML");
    plcopen::DefaultLibraryVendor(*definition);
    auto io_map_builders = GeneratePLCOpenXMLDocuments(inputs, *programs, *plc_type, *values, cancelled);
    if (!io_map_builders) {
        return stage_failed(io_map_builders.error().Label.c_str(), io_map_builders.error().Failure);
    }
    ReportChanges(progress_, changes, inputs.ProjectDir, inputs.ProjectName);

    iomap::AddTasksToDefinition(*io_map_builders, *definition);

    auto generator = Generator->GetTargetSystem(inputs.ProjectName, *definition);
    if (!generator) return stage_failed("GetTargetSystem", generator.error());
    target::Generator& target = **generator;
    target.SetXMLImportNameApp("PLCOpenXMLImportApp");
    target.SetXMLExportName("PLCOpenXMLExportApp");
    target.SetTemplateDir(TemplateDir);
    target.SetGeneratorCfgDir(CfgDir);
    target.AddMainLibraryInformation(general, PLCLibs->GetLibDir(general.Platform, general.LibraryVersion));
    target.AddRIOLibrariesInformation(*definition, *io_map_builders, RIOLibsDir);
    target.SetProtocols(*protocols);

    if (auto stop = cancelled()) return stage_failed("Code", *stop);
    StatusStep(progress_, "Generate code");
    auto generated = target.Generate(*definition, *plc_type);
    if (generated.Error) return stage_failed("Code", *generated.Error);
    const std::string finished =
        "Generate finished in " + FormatDuration(std::chrono::steady_clock::now() - started);
    progress_.UpdateStatus(finished, status_word::kOk, generated.Text, status_word::kNone);
    progress_.LogInfo(finished + " (" + generated.Text + ")");
    return GenerationResult{std::move(*definition), std::move(generated.Text)};
}

}  // namespace kodrun::service

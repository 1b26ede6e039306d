// One generation, stage by stage; each stage reports its failure once, under its fixed label.
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "catalogue/task_assignment.hpp"
#include "common/duration.hpp"
#include "common/file_io.hpp"
#include "common/path_guard.hpp"
#include "common/staged_files.hpp"
#include "common/utf8_path.hpp"
#include "common/written_time.hpp"
#include "dms/add_tasks.hpp"
#include "dms/initial_value_check.hpp"
#include "iomap/io_map_builder_codesys.hpp"
#include "plcopen/xml_generation.hpp"
#include "service/kodrun_config.hpp"
#include "service/plcopen_documents.hpp"
#include "service/project_check_stage.hpp"
#include "stcode/modbus_addressing.hpp"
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
    // An ordinary run does not look at SOURCE_DATE_EPOCH, so a bad value there cannot fail it.
    if (!reproducible) return WrittenTime{started, false};
    auto epoch = SourceDateEpoch();
    if (!epoch) return fail(epoch.error());
    // Two layers are unwrapped: the Result fails when the epoch could not be obtained, and the
    // optional inside it is empty when none is set. The flag is true only for a time taken from
    // the epoch, so a reproducible run without one still carries its own start time and false.
    if (*epoch) return WrittenTime{**epoch, true};
    return WrittenTime{started, false};
}

// The full change list as "<project>/cfg/changes.json", staged with the generation's other files; a
// list that cannot be staged is a warning, the generation's own files do not depend on it.
void StageChanges(Progress& progress, const stcode::ChangeList& changes, const std::string& project_dir,
                  const std::string& project_name, StagedFiles& files) {
    auto path = GuardedPath(PathFromUtf8(project_dir), {project_name, "cfg", "changes.json"});
    if (!path) {
        progress.UpdateWarning("Changes", path.error().text);
        return;
    }
    // Names come from the DMS: bytes that are no UTF-8 are replaced rather than failing the file.
    const std::string text =
        changes.ToJson().dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (auto staged = files.Stage(*path, text + "\n"); !staged) {
        progress.UpdateWarning("Changes", staged.error().text);
    }
}

// The summary as a state of the generation and in the log, once the files are in place.
void ReportChanges(Progress& progress, const stcode::ChangeList& changes) {
    const std::string summary = changes.Summary();
    progress.AddState("Changes: " + summary, "");
    progress.LogInfo("Changes since the last generation: " + summary);
}

}  // namespace

Result<GenerationResult> KodrunConfig::Generate(const catalogue::PLCGeneral& request,
                                                const GenerationOptions& options) {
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
                            generator_failure_.value_or(
                                Error::Of(ErrorKind::Internal, "no target generator was made at start-up")));
    }

    auto written_time = GenerationTime(Reproducible, Now());
    if (!written_time) return stage_failed("SourceDateEpoch", written_time.error());

    auto plc_type = PLCTypes->GetPLCType(request.Platform, request.PLCType);
    if (!plc_type) return stage_failed("GetPLCType", plc_type.error());

    // The definition holds the one copy of the request every later stage reads (with its default
    // application); it is completed here, before any stage reads it, and read only afterwards.
    auto definition = PLCDefintion->Generate(request);
    if (!definition) return stage_failed("PLCDefintion.Generate", definition.error());
    const catalogue::PLCGeneral& general = definition->General;

    auto libraries = PLCLibs->InitGen(general);
    if (!libraries) return stage_failed("PLCLibs.Init", libraries.error());

    // The generation's own DMS session: nothing it read outlives the generation.
    dms::SourceSystemHandler dms(progress_, DmsTimeLimit, cancel_->Flag());
    if (auto connected = dms.Init(general.Source); !connected) {
        return stage_failed("SourceSystem.Init", connected.error());
    }

    StatusStep(progress_, "Reading objects");
    auto objects = dms.GetOBJECTs(*libraries, "", 0, general.Applications);
    if (!objects) return stage_failed("SourceSystem.GetOBJECTs", objects.error());

    StatusStep(progress_, "Reading values");
    auto values = dms.GetDMSValues(*libraries, general.Platform, std::move(*objects));
    if (!values) return stage_failed("SourceSystem.GetDMSValues", values.error());

    if (auto fitting = dms::CheckInitialValues(*values, progress_, StrictValues || general.StrictValues);
        !fitting) {
        return stage_failed(dms::kInitialValuesStep, fitting.error());
    }

    if (auto tasks = dms::AddTasks(*definition, *values, general.Applications); !tasks) {
        return stage_failed("Add Tasks", tasks.error());
    }
    auto protocols = ProtocolHandler->GetProtocolsByPlatform(general.Platform);
    if (!protocols) return stage_failed("GetProtocolsByPlatform", protocols.error());
    if (auto added = catalogue::AddModbusTaskToDefinition(general, *protocols, *definition); !added) {
        return stage_failed("Add modbustask to definition", added.error());
    }
    plcopen::DefaultLibraryVendor(*definition);

    // Every file of the generation is staged, and put in place only when all of them are staged and the
    // DMS holds the new Modbus addressing: a failure on the way leaves the earlier generation whole.
    StagedFiles files;
    iomap::IOMapBuilderList io_map_builders;
    stcode::ChangeList changes;
    projectcheck::Findings findings;
    {
        const stcode::GenerationInputs inputs{
            .Definition = *definition,
            .LibraryName = general.LibraryName,
            .LibraryNamespace =
                catalogue::PLCLibsHandler::GetLibNamespace(general.LibraryName, general.LibraryVersion),
            .LibraryVersions = values->GetUsedLibVersions(),
            .ProjectName = dms.ProjectName(),
            .ProjectDir = Generator->ProjectDir(),
            .LibsGenDir = PLCLibs->GetBaseGenDir(),
            .TemplateDir = TemplateDir,
            .IOMapConfigDir = IOMapConfigDir,
            .RIOLibsDir = RIOLibsDir,
            .ProtocolHandler = *ProtocolHandler,
            .Reporter = progress_,
            .Reproducible = Reproducible,
            .Time = *written_time,
        };

        StatusStep(progress_, "Precompiling");
        auto precompiler = stcode::Precompiler::Create(inputs);
        if (!precompiler) return stage_failed("NewPrecompiler", precompiler.error());
        if (auto added = (*precompiler)->AddObjects(*values); !added) {
            return stage_failed("AddObjects", added.error());
        }

        if (auto stop = cancelled()) return stage_failed("MakeDir", *stop);
        if (auto passable = Generator->CheckProject(inputs.ProjectName, *definition); !passable) {
            return stage_failed("MakeDir", passable.error());
        }
        // A dry run makes no folder either.
        if (!options.DryRun) {
            if (auto made = MakeProjectFolders(inputs.ProjectDir, inputs.ProjectName); !made) {
                return stage_failed("MakeDir", made.error());
            }
        }

        auto programs = (*precompiler)->GenerateProgramSTCode(general.Protocol);
        if (!programs) return stage_failed("GenerateProgramSTCode", programs.error());

        StatusStep(progress_, "Generate PLCOpenXML");
        auto documents = BuildPLCOpenXMLDocuments(inputs, programs->Programs, *plc_type, *values, cancelled);
        if (!documents) return stage_failed(documents.error().Label.c_str(), documents.error().Failure);
        findings =
            CheckGeneratedProject(*documents, CatalogueBlockTypes(*libraries, general.Platform), progress_);
        if (options.DryRun) {
            const std::string checked =
                fmt::format("Check finished: {} finding{}", findings.size(), findings.size() == 1 ? "" : "s");
            progress_.UpdateStatus(checked, status_word::kOk, "dry run: nothing written", status_word::kNone);
            return GenerationResult{std::move(*definition), checked, std::move(findings), true};
        }
        if ((options.StrictChecks || StrictChecks) && !findings.empty()) {
            WriteChecksFile(findings, inputs.ProjectDir, inputs.ProjectName, progress_);
            return stage_failed(projectcheck::kCheckStep, StrictChecksFailure(findings));
        }
        if (auto staged = StagePLCOpenXMLDocuments(*documents, cancelled, files); !staged) {
            return stage_failed(staged.error().Label.c_str(), staged.error().Failure);
        }
        StageChecksFile(findings, inputs.ProjectDir, inputs.ProjectName, files, progress_);
        io_map_builders = std::move(documents->Builders);

        auto mapping_changes = stcode::StageModbusMappingFiles(programs->Modbus, files, progress_);
        if (!mapping_changes) return stage_failed("GenerateProgramSTCode", mapping_changes.error());
        // The summary lists the Modbus addresses before the document elements.
        changes.Add(std::move(*mapping_changes));
        changes.Add(std::move(documents->Changes));
        StageChanges(progress_, changes, inputs.ProjectDir, inputs.ProjectName, files);

        if (auto stop = cancelled()) return stage_failed("GenerateProgramSTCode", *stop);
        if (auto written = stcode::WriteModbusAddressing(dms, programs->Modbus); !written) {
            return stage_failed("GenerateProgramSTCode", written.error());
        }
    }
    if (auto committed = files.Commit(); !committed) return stage_failed("Commit files", committed.error());
    ReportChanges(progress_, changes);

    // The target stage alone sees the tasks of the IO mapping, which its documents produced.
    catalogue::PLCDefinition target_definition = iomap::WithIOTasks(std::move(*definition), io_map_builders);
    auto generator = Generator->GetTargetSystem(dms.ProjectName(), target_definition);
    if (!generator) return stage_failed("GetTargetSystem", generator.error());
    target::Generator& target = **generator;
    const catalogue::PLCGeneral& target_general = target_definition.General;
    target.SetXMLImportNameApp("PLCOpenXMLImportApp");
    target.SetXMLExportName("PLCOpenXMLExportApp");
    target.SetTemplateDir(TemplateDir);
    target.SetGeneratorCfgDir(CfgDir);
    target.AddMainLibraryInformation(
        target_general, PLCLibs->GetLibDir(target_general.Platform, target_general.LibraryVersion));
    target.AddRIOLibrariesInformation(target_definition, io_map_builders, RIOLibsDir);
    target.SetProtocols(*protocols);

    if (auto stop = cancelled()) return stage_failed("Code", *stop);
    StatusStep(progress_, "Generate code");
    auto generated = target.Generate(target_definition, *plc_type);
    if (generated.Error) return stage_failed("Code", *generated.Error);
    const std::string finished =
        "Generate finished in " + FormatDuration(std::chrono::steady_clock::now() - started);
    progress_.UpdateStatus(finished, status_word::kOk, generated.Text, status_word::kNone);
    progress_.LogInfo(finished + " (" + generated.Text + ")");
    return GenerationResult{std::move(target_definition), std::move(generated.Text), std::move(findings)};
}

}  // namespace kodrun::service

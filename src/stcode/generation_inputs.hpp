#pragma once
// What every stage of one generation reads: set up once by the pipeline after the plant is read and
// handed to each stage, which returns its products as values instead of filling fields of its own.
#include <optional>
#include <string>
#include <vector>

#include "catalogue/plc_definition.hpp"
#include "catalogue/plc_general.hpp"
#include "catalogue/plc_protocol_handler.hpp"
#include "common/progress.hpp"
#include "common/written_time.hpp"
#include "dms/source_system.hpp"
#include "stcode/change_list.hpp"

namespace kodrun::stcode {

struct GenerationInputs {
    // The generation's working copy of the request.
    const catalogue::PLCGeneral& General;
    // The generated definition. The pipeline owns it and adds tasks between stages; a stage only reads it.
    const catalogue::PLCDefinition& Definition;
    std::string LibraryName;
    // The library namespace of name and version ("NorvikLib_1_0_5").
    std::string LibraryNamespace;
    // The library versions the plant objects use, each once.
    std::vector<std::string> LibraryVersions;
    // The DMS's project name and the root folder of generated projects.
    std::string ProjectName;
    std::string ProjectDir;
    // The declaration root, <libs>/gen.
    std::string LibsGenDir;
    std::string TemplateDir;
    std::string IOMapConfigDir;
    std::string RIOLibsDir;
    const catalogue::PLCProtocolHandler& ProtocolHandler;
    // The DMS connection of the generation (the Modbus write-back goes through it).
    const dms::SourceSystemHandler& SourceSystem;
    Progress& Reporter;
    // Name-based object ids instead of random ones, so the same inputs give the same documents.
    bool Reproducible = false;
    // The time every document and file of the generation names; absent: the time of each writing.
    std::optional<WrittenTime> Time = std::nullopt;
    // Where the stages record what their files change against the last generation's; null: nothing
    // is compared.
    ChangeList* Changes = nullptr;
    // A check of the generation only: nothing is written to files or sent to the DMS.
    bool DryRun = false;

    const std::string& Platform() const { return Definition.General.Platform; }
    WrittenTime TimeWritten() const { return Time ? *Time : WrittenTime{Now(), false}; }

    // The same inputs with another reporter, for a stage that runs beside others and reports into a
    // buffer of its own.
    GenerationInputs ReportingTo(Progress& reporter) const {
        return GenerationInputs{
            .General = General,
            .Definition = Definition,
            .LibraryName = LibraryName,
            .LibraryNamespace = LibraryNamespace,
            .LibraryVersions = LibraryVersions,
            .ProjectName = ProjectName,
            .ProjectDir = ProjectDir,
            .LibsGenDir = LibsGenDir,
            .TemplateDir = TemplateDir,
            .IOMapConfigDir = IOMapConfigDir,
            .RIOLibsDir = RIOLibsDir,
            .ProtocolHandler = ProtocolHandler,
            .SourceSystem = SourceSystem,
            .Reporter = reporter,
            .Reproducible = Reproducible,
            .Time = Time,
            .Changes = Changes,
            .DryRun = DryRun,
        };
    }
};

}  // namespace kodrun::stcode

#pragma once
// What every stage of one generation reads: set up once by the pipeline after the plant is read and the
// definition is complete, and handed to each stage, which returns its products as values. Nothing here
// changes while the stages run, and nothing here writes.
#include <optional>
#include <string>
#include <vector>

#include "catalogue/plc_definition.hpp"
#include "catalogue/plc_general.hpp"
#include "catalogue/plc_protocol_handler.hpp"
#include "common/progress.hpp"
#include "common/written_time.hpp"

namespace kodrun::stcode {

struct GenerationInputs {
    // The complete definition, the request it was made for included. The pipeline owns it.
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
    Progress& Reporter;
    // Name-based object ids instead of random ones, so the same inputs give the same documents.
    bool Reproducible = false;
    // The time every document and file of the generation names; absent: the time of each writing.
    std::optional<WrittenTime> Time = std::nullopt;

    const catalogue::PLCGeneral& General() const { return Definition.General; }
    const std::string& Platform() const { return Definition.General.Platform; }
    WrittenTime TimeWritten() const { return Time ? *Time : WrittenTime{Now(), false}; }

    // The same inputs with another reporter, for a stage that runs beside others and reports into a
    // buffer of its own.
    GenerationInputs ReportingTo(Progress& reporter) const {
        return GenerationInputs{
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
            .Reporter = reporter,
            .Reproducible = Reproducible,
            .Time = Time,
        };
    }
};

}  // namespace kodrun::stcode

#pragma once
// The precompiler: turns the plant objects of one generation into the Structured Text programs of every
// application of the PLC — the initialisation program, one program per PLC program and, for a PLC that
// speaks Modbus, the Modbus program, whose addressing also goes back into the DMS and into a mapping
// file. The later stages pack its program list into PLCopen XML.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/plc_definition.hpp"
#include "catalogue/plc_general.hpp"
#include "catalogue/plc_protocol_handler.hpp"
#include "common/progress.hpp"
#include "common/result.hpp"
#include "dms/dms_object.hpp"
#include "dms/source_system.hpp"
#include "stcode/builder.hpp"
#include "stcode/code_model.hpp"
#include "stcode/st_code.hpp"

namespace kodrun::stcode {

inline constexpr const char* kInitProgramName = "NorvikInit";
inline constexpr const char* kProgramType = "PROGRAM";
inline constexpr const char* kModbusProtocol = "Modbus";
// Who the Modbus write-back tells the DMS it is.
inline constexpr const char* kModbusWhois = dms::kSourceSystemWhois;

// Application name to program name to the program's code model.
using ObjectTable = std::map<std::string, std::map<std::string, Data>>;

class Precompiler {
  public:
    // The precompiler of one generation for the platform; an empty platform has no target system.
    static Result<std::unique_ptr<Precompiler>> Create(std::string platform, Progress& progress);

    // Fills Objects: the objects of each application of General, grouped by program, as code model. An
    // object of an application without program, or without version, fails.
    Result<void> AddObjects(const dms::DMSObjects& objects);

    // Fills CodeList with every program of every application of General: the initialisation program, the
    // PLC programs, and for the protocol "Modbus" the Modbus program with its addresses written back into
    // the DMS and into the mapping file. A failure to write the mapping file is a warning; a name that
    // would put the mapping file outside the project folder fails before anything is generated.
    Result<void> GenerateProgramSTCode(const std::string& protocol);

    // The declaration root, <libs>/gen.
    std::string LibsGenDir;
    // The PLC's general data (the generation's working record).
    catalogue::PLCGeneral General;
    // The generation's definition, which later stages go on changing; its General.Name is the PLC name
    // the banner and the templates show.
    catalogue::PLCDefinition* Definition = nullptr;
    std::string LibraryName;
    // The library namespace of name and version ("NorvikLib_1_0_5").
    std::string LibraryNamespace;
    // The library versions the objects use, each once.
    std::vector<std::string> LibraryVersions;
    // The DMS's project name and the root folder of generated projects.
    std::string ProjectName;
    std::string ProjectDir;
    const catalogue::PLCProtocolHandler* ProtocolHandler = nullptr;
    const dms::SourceSystemHandler* SourceSystem = nullptr;
    std::string TemplateDir;
    std::string IOMapConfigDir;
    std::string RIOLibsDir;

    ObjectTable Objects;
    // The generated programs per application.
    STCodeList CodeList;

    const std::string& Platform() const { return platform_; }
    Progress& progress() { return progress_; }

  private:
    Precompiler(std::string platform, Progress& progress)
        : platform_(std::move(platform)), progress_(progress) {}

    // Fails before anything is written when an application's mapping file could not lie in the project's
    // "cfg" folder.
    Result<void> CheckMappingFileNames() const;
    // <template folder>/<platform in lower case>.
    std::string PlatformTemplateDir() const;
    std::string DefinitionName() const;

    Result<STCode> GenerateInitProgram(Builder& builder, const std::string& protocol) const;
    Result<void> GeneratePrograms(Builder& builder, const std::string& application,
                                  const std::string& protocol, std::vector<STCode>& programs,
                                  std::vector<Object>& modbus_objects) const;
    Result<STCode> GenerateModbusProgram(Builder& builder, const catalogue::PlatformProtocols& protocols,
                                         const catalogue::Application& application, int position,
                                         std::vector<Object> objects);

    std::string platform_;
    Progress& progress_;
    // The distinct programs of every object AddObjects was given, for the initialisation program.
    std::vector<std::string> program_names_;
};

}  // namespace kodrun::stcode

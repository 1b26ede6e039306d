#pragma once
// The precompiler: turns the plant objects of one generation into the Structured Text programs of every
// application of the PLC — the initialisation program, one program per PLC program and, for a PLC that
// speaks Modbus, the Modbus program, whose addressing the pipeline later writes back into the DMS and
// into a mapping file. The later stages pack its program list into PLCopen XML. It reads only: nothing
// is written to the DMS or to a file here.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "dms/dms_object.hpp"
#include "dms/modbus_point.hpp"
#include "dms/source_system.hpp"
#include "stcode/builder.hpp"
#include "stcode/code_model.hpp"
#include "stcode/generation_inputs.hpp"
#include "stcode/st_code.hpp"

namespace kodrun::stcode {

inline constexpr const char* kInitProgramName = "NorvikInit";
inline constexpr const char* kProgramType = "PROGRAM";
inline constexpr const char* kModbusProtocol = "Modbus";
// Who the Modbus write-back tells the DMS it is.
inline constexpr const char* kModbusWhois = dms::kSourceSystemWhois;

// Application name to program name to the program's code model.
using ObjectTable = std::map<std::string, std::map<std::string, Data>>;

// One application's Modbus addressing, for the DMS write-back and the mapping file.
struct ModbusAddressing {
    std::string Application;
    // Whom the DMS write names: the application's delimiter and name.
    std::string User;
    // The protocol's port, which the DMS keeps for every application.
    int Port = 0;
    std::filesystem::path MappingFile;
    std::vector<dms::ModBusPoint> Points;
};

struct PrecompiledPrograms {
    STCodeList Programs;
    // One entry per application when the PLC speaks Modbus, in application order.
    std::vector<ModbusAddressing> Modbus;
};

class Precompiler {
  public:
    // The precompiler of one generation; a definition without platform has no target system. The inputs
    // must outlive the precompiler.
    static Result<std::unique_ptr<Precompiler>> Create(const GenerationInputs& inputs);

    // Groups the objects of each application of the working record by program, as code model. An
    // object of an application without program, or without version, fails.
    Result<void> AddObjects(const dms::DMSObjects& objects);

    // Every program of every application: the initialisation program, the PLC programs, and for the
    // protocol "Modbus" the Modbus program with the addressing it gives its points. A name that would put
    // the mapping file outside the project folder fails before anything is generated.
    Result<PrecompiledPrograms> GenerateProgramSTCode(const std::string& protocol) const;

    // The objects AddObjects grouped.
    const ObjectTable& Objects() const { return objects_; }
    const std::string& Platform() const { return inputs_.Platform(); }

  private:
    explicit Precompiler(const GenerationInputs& inputs) : inputs_(inputs) {}

    // Fails before anything is written when an application's mapping file could not lie in the project's
    // "cfg" folder.
    Result<void> CheckMappingFileNames() const;
    // <template folder>/<platform in lower case>.
    std::string PlatformTemplateDir() const;

    Result<STCode> GenerateInitProgram(Builder& builder, const std::string& protocol) const;
    Result<void> GeneratePrograms(Builder& builder, const std::string& application,
                                  const std::string& protocol, std::vector<STCode>& programs,
                                  std::vector<Object>& modbus_objects) const;
    Result<STCode> GenerateModbusProgram(Builder& builder, const catalogue::PlatformProtocols& protocols,
                                         const catalogue::Application& application, int position,
                                         std::vector<Object> objects, ModbusAddressing& addressing) const;

    const GenerationInputs& inputs_;
    ObjectTable objects_;
    // The distinct programs of every object AddObjects was given, for the initialisation program.
    std::vector<std::string> program_names_;
};

}  // namespace kodrun::stcode

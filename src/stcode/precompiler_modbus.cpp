// The precompiler's Modbus program: generated over every object of the application, with the addressing
// of its points for the DMS and the application's mapping file.
#include <utility>

#include <fmt/format.h>

#include "common/file_io.hpp"
#include "common/path_guard.hpp"
#include "common/utf8_path.hpp"
#include "stcode/modbus_mapping_changes.hpp"
#include "stcode/modbus_mapping_file.hpp"
#include "stcode/modbus_program.hpp"
#include "stcode/precompiler.hpp"

namespace kodrun::stcode {
namespace {

constexpr const char* kCfgFolder = "cfg";

// "<project root>/<project name>/cfg/<mapping file name>", or why a name cannot be used for it.
Result<std::filesystem::path> MappingFilePath(const std::string& project_dir, const std::string& project_name,
                                              const catalogue::Application& application) {
    if (auto checked = CheckName(project_name, "project name"); !checked) return fail(checked.error());
    const std::string file_name = ModbusMappingFileName(application.Delimiter, application.Name);
    if (auto checked = CheckName(file_name, "modbus mapping file name"); !checked)
        return fail(checked.error());
    return GuardedPath(PathFromUtf8(project_dir), {project_name, kCfgFolder, file_name});
}

}  // namespace

Result<void> Precompiler::CheckMappingFileNames() const {
    for (const catalogue::Application& application : inputs_.General().Applications) {
        if (auto path = MappingFilePath(inputs_.ProjectDir, inputs_.ProjectName, application); !path)
            return fail(path.error());
    }
    return {};
}

Result<STCode> Precompiler::GenerateModbusProgram(Builder& builder,
                                                  const catalogue::PlatformProtocols& protocols,
                                                  const catalogue::Application& application, int position,
                                                  std::vector<Object> objects,
                                                  ModbusAddressing& addressing) const {
    auto entry = protocols.GetProtocol(kModbusProtocol);
    if (!entry) return fail(entry.error());
    if (!entry->ProgramTemplate || entry->ProgramTemplate->empty()) {
        return fail(ErrorKind::InvalidInput, "not template program name entered for modbus protocol");
    }

    Data data;
    data.Objects = std::move(objects);
    data.ProgramName = *entry->ProgramTemplate;
    data.Platform = Platform();
    data.Namespace = inputs_.LibraryNamespace;
    data.Template = PlatformTemplateDir();
    // Every application serves on a port of its own; the DMS keeps the protocol's port for all of them.
    auto modbus = GenerateModbus(builder, inputs_.General().IP, entry->Port + position, std::move(data),
                                 kProgramType, inputs_.Reporter);
    if (!modbus) return fail(modbus.error());

    auto path = MappingFilePath(inputs_.ProjectDir, inputs_.ProjectName, application);
    if (!path) return fail(path.error());
    addressing.Application = application.Name;
    addressing.User = application.Delimiter + application.Name;
    addressing.Port = entry->Port;
    addressing.MappingFile = std::move(*path);
    addressing.Points = std::move(modbus->Points);
    return std::move(modbus->Program);
}

}  // namespace kodrun::stcode

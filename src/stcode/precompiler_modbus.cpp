// The precompiler's Modbus program: generated over every object of the application, then its points
// written back into the DMS and into the application's mapping file.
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

void Precompiler::RecordMappingChanges(const std::filesystem::path& path, const std::string& application,
                                       const std::vector<dms::ModBusPoint>& points) const {
    if (inputs_.Changes == nullptr) return;
    std::error_code code;
    std::string earlier;
    if (std::filesystem::exists(path, code)) {
        auto read = ReadTextFile(path);
        if (!read) {
            inputs_.Reporter.UpdateWarning(kGenerateStep, read.error().text);
            return;
        }
        earlier = std::move(*read);
    }
    auto changes = CompareModbusMapping(application, earlier, points);
    if (!changes) {
        inputs_.Reporter.UpdateWarning(kGenerateStep, changes.error().text);
        return;
    }
    inputs_.Changes->Add(std::move(*changes));
}

Result<void> Precompiler::CheckMappingFileNames() const {
    for (const catalogue::Application& application : inputs_.General.Applications) {
        if (auto path = MappingFilePath(inputs_.ProjectDir, inputs_.ProjectName, application); !path)
            return fail(path.error());
    }
    return {};
}

Result<STCode> Precompiler::GenerateModbusProgram(Builder& builder,
                                                  const catalogue::PlatformProtocols& protocols,
                                                  const catalogue::Application& application, int position,
                                                  std::vector<Object> objects) const {
    auto entry = protocols.GetProtocol(kModbusProtocol);
    if (!entry) return fail(entry.error());
    if (!entry->ProgramTemplate || entry->ProgramTemplate->empty()) {
        return fail("not template program name entered for modbus protocol");
    }

    Data data;
    data.Objects = std::move(objects);
    data.ProgramName = *entry->ProgramTemplate;
    data.Platform = Platform();
    data.Namespace = inputs_.LibraryNamespace;
    data.Template = PlatformTemplateDir();
    // Every application serves on a port of its own; the DMS keeps the protocol's port for all of them.
    auto modbus = GenerateModbus(builder, inputs_.General.IP, entry->Port + position, std::move(data),
                                 kProgramType, inputs_.Reporter);
    if (!modbus) return fail(modbus.error());

    // A dry run leaves the DMS and the mapping file as they are.
    if (inputs_.DryRun) return std::move(modbus->Program);
    const std::string user = application.Delimiter + application.Name;
    if (auto written = inputs_.SourceSystem.DMSSetModbusData(kModbusWhois, user, modbus->Points, entry->Port);
        !written) {
        return fail(written.error());
    }

    // The DMS holds the addressing now; the mapping file is a copy of it, so a failed write is a
    // warning rather than the end of the generation.
    auto path = MappingFilePath(inputs_.ProjectDir, inputs_.ProjectName, application);
    if (!path) return fail(path.error());
    RecordMappingChanges(*path, application.Name, modbus->Points);
    if (auto saved = WriteModbusMappingFile(*path, modbus->Points); !saved) {
        inputs_.Reporter.UpdateWarning(kGenerateStep, saved.error().text);
    }
    return std::move(modbus->Program);
}

}  // namespace kodrun::stcode

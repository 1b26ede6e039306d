#include "iomap/io_map_builder_codesys.hpp"

#include "catalogue/platform_kind.hpp"
#include "catalogue/task_assignment.hpp"
#include "common/path_guard.hpp"
#include "common/utf8_path.hpp"
#include "iomap/io_mapping_builder.hpp"

namespace kodrun::iomap {
namespace {

// The leading space belongs to the text, which is appended directly to a log message.
const char* DocumentKindText(plcopen::GenerateType kind) {
    switch (kind) {
        case plcopen::GenerateTypePLC:
            return " PLC";
        case plcopen::GenerateTypeApp:
            return " Application";
        case plcopen::GenerateTypeFiles:
            break;
    }
    return " Files";
}

}  // namespace

Result<void> IOMapBuilderCodesys::GenerateIOMap(const std::string& application, const std::string& platform,
                                                plcopen::PLCOpenXML& document, plcopen::GenerateType kind) {
    IOMappingSettings settings;
    settings.Application = application;
    settings.Platform = platform;
    settings.ProjectConfigDir = PathFromUtf8(ProjectConfigDir);
    settings.RIOLibsDir = PathFromUtf8(RIOLibsDir);
    settings.TemplateDir = PathFromUtf8(IOConfigDir) / "templates";
    settings.LibraryDir = PathFromUtf8(IOConfigDir) / "libs";
    settings.Header = header_;
    settings.Stamp = stamp_;
    IOMappingBuilder builder(std::move(settings), server);

    if (auto read = builder.ReadConfig(); !read) {
        // No document for this application is no failure: it has no IO mapping.
        if (read.error().kind != ErrorKind::NotFound) return read;
        server.LogInfo(read.error().text + DocumentKindText(kind));
        return {};
    }
    if (auto collected = builder.GetDeviceData(); !collected) return collected;
    // The IO tasks join the resource of the application the mapping is for.
    if (auto generated = builder.Generate(&document, application); !generated) return generated;
    if (!Tasks) {
        auto tasks = builder.Document().GetAllTasks();
        if (!tasks) return fail(tasks.error());
        Tasks = std::move(*tasks);
    }
    auto libraries = builder.Document().GetAllLibraries(platform);
    if (!libraries) return fail(libraries.error());
    LibraryInfos = std::move(*libraries);
    return {};
}

// Builds new task and program objects on each call, so a caller may move them away. The list is
// empty until a generation has succeeded.
std::vector<catalogue::PLCTask> IOMapBuilderCodesys::GetTasks() const {
    std::vector<catalogue::PLCTask> tasks;
    if (!Tasks) return tasks;
    for (const Task& task : *Tasks) {
        catalogue::PLCTask plc_task;
        plc_task.Name = task.Name;
        plc_task.Priority = static_cast<int>(task.Priority.value_or(kDefaultTaskPriority));
        plc_task.Cycle = task.Interval;
        // The interval is passed on in both cases; this check only picks the kind.
        plc_task.KindOfTask = task.CycleTimeGreaterZero() ? "Cyclic" : "Freewheeling";
        auto program = std::make_shared<catalogue::PLCProgram>();
        program->Name = task.Program;
        program->Language = "st";
        plc_task.Programs.push_back(std::move(program));
        tasks.push_back(std::move(plc_task));
    }
    return tasks;
}

// "Not generated yet" and "generated without libraries" both give nullopt, so a returned list has
// at least one entry.
std::optional<std::vector<catalogue::LibraryInfos>> IOMapBuilderCodesys::Getlibraries() const {
    if (!LibraryInfos || LibraryInfos->empty()) return std::nullopt;
    std::vector<catalogue::LibraryInfos> libraries;
    // The iomap:: is needed, as the member LibraryInfos hides the type of that name. The fields
    // below are filled by position, so their order must follow the catalogue struct.
    for (const iomap::LibraryInfos& library : *LibraryInfos) {
        libraries.push_back(
            catalogue::LibraryInfos{library.Name, library.Version, library.Vendor, library.LibraryPath});
    }
    return libraries;
}

Result<std::shared_ptr<IOMapBuilder>> IOMapHandler::GetTargetSystem(const std::string& platform) const {
    const auto kind = catalogue::ParsePlatformKind(platform);
    if (!kind) return fail(ErrorKind::InvalidInput, "platform '{}' not implemented", platform);
    switch (*kind) {
        case catalogue::PlatformKind::Codesys:
            return std::make_shared<IOMapBuilderCodesys>(server);
        case catalogue::PlatformKind::Logicals:
            // No IO mapping for this platform yet: its documents are written without one, and the log says
            // so.
            server.LogInfo("LOGICALS IOMapping has to be implemented");
            return std::shared_ptr<IOMapBuilder>();
        case catalogue::PlatformKind::Twincat:
        case catalogue::PlatformKind::Orvel:
            break;
    }
    return fail(ErrorKind::InvalidInput, "platform '{}' not implemented", platform);
}

plcopen::DocumentCompletion IOMapCompletion(const stcode::GenerationInputs& inputs,
                                            IOMapBuilderList& builders) {
    return [&inputs, &builders](const std::string& application, plcopen::PLCOpenXML& document,
                                plcopen::GenerateType kind,
                                const plcopen::DocumentStamp& stamp) -> Result<void> {
        const IOMapHandler handler{inputs.Reporter};
        auto builder = handler.GetTargetSystem(inputs.Platform());
        if (!builder) return fail(builder.error());
        if (!*builder) return {};
        builders[application] = *builder;
        auto config_dir = GuardedPath(PathFromUtf8(inputs.ProjectDir), {inputs.ProjectName, "cfg"});
        if (!config_dir) return fail(config_dir.error());
        (*builder)->SetIOConfigDir(inputs.IOMapConfigDir);
        (*builder)->SetRIOLibsDir(inputs.RIOLibsDir);
        (*builder)->SetProjectConfigDir(config_dir->string());
        (*builder)->SetDocumentStamp(stamp);
        auto generated = (*builder)->GenerateIOMap(application, inputs.Platform(), document, kind);
        (*builder)->SetDocumentStamp({});  // the document's id source ends with it
        return generated;
    };
}

catalogue::PLCDefinition WithIOTasks(catalogue::PLCDefinition definition, const IOMapBuilderList& builders) {
    for (const catalogue::Application& application : definition.General.Applications) {
        auto found = builders.find(application.Name);
        if (found == builders.end() || !found->second) continue;
        for (catalogue::PLCTask& task : found->second->GetTasks()) {
            catalogue::AddNewTask(definition, application.Name,
                                  std::make_shared<catalogue::PLCTask>(std::move(task)));
        }
    }
    return definition;
}

}  // namespace kodrun::iomap

/*
 * Holds the task layouts read from a folder and builds definitions from them by platform name.
 * Init has to fill the map before either lookup can succeed. The lists hold shared pointers, so
 * both lookups copy the task records; a plain copy of a definition would let callers change the
 * loaded layouts. GetDefinitionByPlatform keeps the stored general settings, while Generate puts
 * the request in their place.
 */
#include "catalogue/plc_definition_handler.hpp"

#include "catalogue/folder_scan.hpp"

namespace kodrun::catalogue {

namespace {

// One copy per task: within the new definition the copy stands in every list, outside it nowhere.
PLCTaskList CopyTasks(const PLCTaskList& tasks) {
    PLCTaskList copies;
    copies.reserve(tasks.size());
    // An empty reference stays null, so the copy has the length and order of its source.
    for (const auto& task : tasks) copies.push_back(task ? CopyTask(*task) : nullptr);
    return copies;
}

}  // namespace

PLCDefinitionHandler::PLCDefinitionHandler(std::filesystem::path definition_dir, Progress& progress)
    : definition_dir_(std::move(definition_dir)), progress_(progress) {}

Result<void> PLCDefinitionHandler::Init() {
    static const FolderScanTexts texts{"try read definition dir", "plc definition found for"};
    return ScanFolder<PLCDefinition>(definition_dir_, progress_, texts, DecodePLCDefinition, definitions_);
}

Result<PLCDefinition> PLCDefinitionHandler::GetDefinitionByPlatform(const std::string& platform) const {
    const auto found = definitions_.find(platform);
    if (found == definitions_.end())
        return fail(ErrorKind::NotFound, "no types found for platform '{}'", platform);
    PLCDefinition copy;
    copy.General = found->second.General;
    copy.Tasks = CopyTasks(found->second.Tasks);
    for (const auto& [application, tasks] : found->second.PLCTaskLists) {
        // Each list is copied by itself, so a record shared between two lists of the catalogue
        // becomes two records here.
        copy.PLCTaskLists[application] = CopyTasks(tasks);
    }
    return copy;
}

Result<PLCDefinition> PLCDefinitionHandler::Generate(PLCGeneral request) const {
    // Application names become parts of ":"-separated plant-database paths.
    if (request.Name.find(':') != std::string::npos)
        return fail(Error::Of(ErrorKind::InvalidInput, "invalid character in " + request.Name));
    if (request.Applications.empty()) request.Applications.push_back(Application{request.Name, ""});

    const auto found = definitions_.find(request.Platform);
    if (found == definitions_.end())
        return fail(ErrorKind::NotFound, "platform '{}' for tasks not found", request.Platform);

    PLCDefinition definition;
    // The request is moved away here; the platform lookup has to come before this line, and the
    // loop below reads the applications from the definition.
    definition.General = std::move(request);
    // The records are copied once and the application lists then copy only the pointers: adding a
    // task to one list leaves the others alone, but a change to a task shows in all of them.
    definition.Tasks = CopyTasks(found->second.Tasks);
    for (const auto& application : definition.General.Applications) {
        // A list of its own per application; the same name twice shares one entry.
        definition.PLCTaskLists.try_emplace(application.Name, definition.Tasks);
    }
    return definition;
}

}  // namespace kodrun::catalogue

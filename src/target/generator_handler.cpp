/*
 * Picks the generator for a definition's platform and supplies a default project folder.
 * GetTargetSystem makes a new generator per call and fills in the handler's folder and address.
 * CODESYS generators hold a reference to the handler's watcher table, so the handler must outlive
 * them.
 */
#include "target/generator_handler.hpp"

#include <filesystem>

#include "common/file_io.hpp"
#include "common/text_case.hpp"
#include "target/generators_pending.hpp"

namespace kodrun::target {

Result<std::unique_ptr<GeneratorHandler>> NewGeneratorHandler(std::string& project_dir, Progress& progress) {
    if (project_dir.empty()) {
        std::error_code ec;
        auto cwd = std::filesystem::current_path(ec);
        if (ec) return fail("getwd: {}", SystemErrorText(ec));
        // generic_string gives forward slashes on Windows too: "C:\work" becomes "C:/work/proj".
        project_dir = cwd.generic_string() + "/proj";
    }
    return std::make_unique<GeneratorHandler>(project_dir, progress);
}

Result<std::unique_ptr<Generator>> GeneratorHandler::GetTargetSystem(
    const std::string& project_name, const catalogue::PLCDefinition& definition) {
    // The upper-case copy serves only the comparison; the error below quotes the definition's own
    // spelling.
    const std::string platform = AsciiUpper(definition.General.Platform);
    std::unique_ptr<Generator> generator;
    if (platform == "ORVEL") {
        generator = std::make_unique<GeneratorOrvel>(project_name, progress_);
    } else if (platform == "CODESYS") {
        generator = std::make_unique<GeneratorCodesys>(project_name, progress_, watchers_, settings_);
    } else if (platform == "TWINCAT" || platform == "BECKHOFF") {
        generator = std::make_unique<GeneratorTwincat>(project_name, progress_);
    } else if (platform == "LOGICALS") {
        generator = std::make_unique<GeneratorLogicals>(project_name, progress_);
    } else {
        return fail("platform '{}' not implemented", definition.General.Platform);
    }
    generator->SetProjectDir(project_dir_);
    // The address is copied, so a later change in the handler does not reach generators already
    // made.
    generator->SetGeneratorUrl(generator_url_);
    return generator;
}

}  // namespace kodrun::target

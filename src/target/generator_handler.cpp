/*
 * Chooses the generator for a definition's platform and equips it with what the handler holds: the
 * project folder, the generator address, the progress sink and, for CODESYS, the process table and
 * handshake limits. The address has to be set before GetTargetSystem, which passes on the value it
 * finds; a CODESYS handshake with an empty one fails.
 */
#include "target/generator_handler.hpp"

#include <filesystem>

#include "catalogue/platform_kind.hpp"
#include "common/file_io.hpp"
#include "common/utf8_path.hpp"
#include "target/generators_pending.hpp"
#include "target/process.hpp"

namespace kodrun::target {

Result<std::unique_ptr<GeneratorHandler>> NewGeneratorHandler(std::string& project_dir, Progress& progress,
                                                              HandshakeSettings settings) {
    if (project_dir.empty()) {
        std::error_code ec;
        auto cwd = std::filesystem::current_path(ec);
        if (ec) return fail(ErrorKind::InvalidInput, "getwd: {}", SystemErrorText(ec));
        // Forward slashes on Windows too: a working directory C:\app gives "C:/app/proj". The
        // folder is not created here.
        project_dir = GenericUtf8Of(cwd) + "/proj";
    }
    return std::make_unique<GeneratorHandler>(project_dir, progress, settings);
}

Result<void> GeneratorHandler::CheckProject(const std::string& project_name,
                                            const catalogue::PLCDefinition& definition) const {
    // An unknown platform also passes here; GetTargetSystem is what refuses it.
    if (catalogue::ParsePlatformKind(definition.General.Platform) != catalogue::PlatformKind::Codesys)
        return {};
    CodesysLaunch launch;
    launch.ProjectRoot = project_dir_;
    // Not a real watch file: the field only carries the project name into the check. The full
    // launch is checked again before CODESYS starts.
    launch.WatchFile = project_dir_ + "/" + project_name;
    return CheckLaunch(launch);
}

Result<std::unique_ptr<Generator>> GeneratorHandler::GetTargetSystem(
    const std::string& project_name, const catalogue::PLCDefinition& definition) {
    const auto kind = catalogue::ParsePlatformKind(definition.General.Platform);
    if (!kind)
        return fail(ErrorKind::InvalidInput, "platform '{}' not implemented", definition.General.Platform);
    std::unique_ptr<Generator> generator;
    // The pointer is used below without a null check, so a new platform kind needs its own case
    // here.
    switch (*kind) {
        case catalogue::PlatformKind::Orvel:
            generator = std::make_unique<GeneratorOrvel>(project_name, progress_);
            break;
        case catalogue::PlatformKind::Codesys:
            generator = std::make_unique<GeneratorCodesys>(project_name, progress_, watchers_, settings_);
            break;
        case catalogue::PlatformKind::Twincat:
            generator = std::make_unique<GeneratorTwincat>(project_name, progress_);
            break;
        case catalogue::PlatformKind::Logicals:
            generator = std::make_unique<GeneratorLogicals>(project_name, progress_);
            break;
    }
    generator->SetProjectDir(project_dir_);
    generator->SetGeneratorUrl(generator_url_);
    return generator;
}

}  // namespace kodrun::target

/*
 * Creates the target-generator handler once the project folder is settled.
 */
#include "service/generator_handler.hpp"

#include <filesystem>

#include "common/file_io.hpp"

namespace kodrun::service {

Result<std::unique_ptr<GeneratorHandler>> NewGeneratorHandler(std::string& project_dir, Progress& progress) {
    if (project_dir.empty()) {
        std::error_code ec;
        auto cwd = std::filesystem::current_path(ec);
        if (ec) return fail("getwd: {}", SystemErrorText(ec));
        // Started in /srv, the caller's own option becomes /srv/proj.
        project_dir = cwd.generic_string() + "/proj";
    }
    return std::make_unique<GeneratorHandler>(project_dir, progress);
}

}  // namespace kodrun::service

/*
 * Decodes the platform file into a local result and stores it as the last step of Init, so a read
 * error returns before the stored list is touched.
 */
#include "catalogue/platform_handler.hpp"

#include "common/utf8_path.hpp"
#include "common/yaml_read.hpp"

namespace kodrun::catalogue {

PlatformHandler::PlatformHandler(std::filesystem::path platform_file, Progress& progress)
    : platform_file_(std::move(platform_file)), progress_(progress) {}

Result<void> PlatformHandler::Init() {
    progress_.LogDebug(fmt::format("try read file '{}'", Utf8Of(platform_file_)));
    auto platforms = yaml::ReadYamlFile<Platforms>(platform_file_, DecodePlatforms);
    if (!platforms) return fail(platforms.error());
    platforms_ = std::move(*platforms);
    return {};
}

}  // namespace kodrun::catalogue

/*
 * Loads library files into a set keyed by library name. Problems go to the progress log instead of
 * the return value, so a caller may get a partial set and cannot tell from the result.
 */
#include "iomap/extra_libraries.hpp"

#include <fmt/format.h>

#include "common/utf8_path.hpp"
#include "iomap/io_config_handler.hpp"
#include "iomap/io_config_yaml.hpp"

namespace kodrun::iomap {

Libraries ReadExtraLibraries(const std::filesystem::path& folder, const std::string& platform,
                             Progress& progress) {
    Libraries libraries;
    auto files = FindAllYAMLFile(folder);
    if (!files) {
        progress.LogInfo(fmt::format("library dir '{}' not found: '{}'", Utf8Of(folder), files.error().text));
        return libraries;
    }
    for (const std::filesystem::path& file : *files) {
        auto library = ReadLibrary(file);
        if (!library) {
            progress.LogIWarn(library.error().text);
            return libraries;
        }
        if (library->Name.empty()) {
            progress.LogIWarn(fmt::format("no library name defined in: {}", Utf8Of(file)));
            return libraries;
        }
        // A library for another platform is skipped without ending the walk. A later file with the
        // same library name replaces the earlier entry.
        if (library->CheckPlatform(platform)) libraries.Items[library->Name] = std::move(*library);
    }
    return libraries;
}

}  // namespace kodrun::iomap

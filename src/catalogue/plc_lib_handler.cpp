/*
 * Turns a library folder on disk into an in-memory catalogue and derives the folder and namespace
 * names that belong to a library version. Loading first lists the generation folders as bare
 * versions, then maps each version back to its folder and decodes the files found there. The first
 * failure ends the load and goes back to the caller as a result, so no partial catalogue is handed
 * out.
 */
#include "catalogue/plc_lib_handler.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "catalogue/folder_scan.hpp"
#include "common/file_io.hpp"
#include "common/text_case.hpp"
#include "common/utf8_path.hpp"
#include "common/yaml_read.hpp"

namespace kodrun::catalogue {
namespace {

// Must match the literal in ToGenVersion: the prefix is taken off when versions are listed and put
// back when a version's folder is opened.
constexpr std::string_view kGenPrefix = "gen_";

}  // namespace

PLCLibsHandler::PLCLibsHandler(std::string libs_dir, Progress& progress)
    : libs_dir_(std::move(libs_dir)), progress_(progress) {}

Result<std::vector<std::string>> PLCLibsHandler::GetPLCLibGenVersions() const {
    auto folders = ListFolderNames(PathFromUtf8(GetBaseGenDir()));
    if (!folders) return fail(folders.error());
    for (auto& name : *folders) {
        const auto prefix = name.find(kGenPrefix);
        if (prefix != std::string::npos) name.erase(prefix, kGenPrefix.size());
    }
    return folders;
}

Result<PLCLibs> PLCLibsHandler::InitGen(const PLCGeneral& general) const {
    auto versions = GetPLCLibGenVersions();
    if (!versions) return fail(versions.error());
    PLCLibs libs;
    for (const auto& version : *versions) {
        // Has to stay a reference, since the declarations stored through it below must end up in
        // libs.
        PLCLibTypes& types = libs.AddLibVersion(version);
        const std::string folder = GetLibGenDir(version);
        auto names = ListFileNames(PathFromUtf8(folder));
        if (!names) return fail(names.error());
        progress_.LogDebug(fmt::format("try read gen files for version '{}' dir '{}'", version, libs_dir_));
        for (const auto& name : *names) {
            const std::filesystem::path file = PathFromUtf8(folder) / PathFromUtf8(name);
            progress_.LogDebug(fmt::format("try read file '{}'", Utf8Of(file)));
            auto lib = yaml::ReadYamlFile<PLCLib>(file, DecodePLCLib);
            if (!lib) return fail(lib.error());
            // The name from general replaces whatever the file held, so all loaded declarations
            // carry the same library name.
            lib->LibraryName = general.LibraryName;
            const std::string object_type = KeyFromFileName(name);
            progress_.LogDebug(fmt::format("plc gen file found for '{}'", object_type));
            // If two files of one version yield the same key, the later one replaces the earlier.
            types[object_type] = std::move(*lib);
        }
    }
    return libs;
}

std::string PLCLibsHandler::GetBaseGenDir() const {
    return fmt::format("{}/gen", libs_dir_);
}

std::string PLCLibsHandler::GetLibGenDir(const std::string& version) const {
    return fmt::format("{}/gen/{}", libs_dir_, ToGenVersion(version));
}

std::string PLCLibsHandler::GetLibDir(const std::string& platform, const std::string& version) const {
    // Lowercasing lets "CODESYS" and "Codesys" reach the same folder on a case-sensitive file
    // system too.
    return fmt::format("{}/{}/{}", libs_dir_, AsciiLower(platform), ToLibVersion(version));
}

std::string PLCLibsHandler::GetLibNamespace(const std::string& name, const std::string& version) {
    // A version without dots ("2", "beta") is kept as it is.
    std::string suffix = version;
    // CheckRequestFields requires the result to be an IEC identifier, which cannot contain dots.
    std::replace(suffix.begin(), suffix.end(), '.', '_');
    return fmt::format("{}_{}", name, suffix);
}

std::string PLCLibsHandler::ToGenVersion(const std::string& version) {
    return fmt::format("gen_{}", version);
}

std::string PLCLibsHandler::ToLibVersion(const std::string& version) {
    return fmt::format("lib_{}", version);
}

}  // namespace kodrun::catalogue

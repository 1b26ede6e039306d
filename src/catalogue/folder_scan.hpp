#pragma once
// The catalogue folders hold one YAML file per platform; the file name without its extension is the key.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/progress.hpp"
#include "common/result.hpp"
#include "common/utf8_path.hpp"
#include "common/yaml_read.hpp"

namespace kodrun::catalogue {

// Everything from the last "." on is dropped: "a.b.yaml" gives "a.b", ".yaml" gives "".
std::string KeyFromFileName(const std::string& file_name);

// The names of the folder's entries that are not folders themselves, in ascending byte order; a folder
// that cannot be listed gives the operating system's reason.
Result<std::vector<std::string>> ListFileNames(const std::filesystem::path& folder);
// The names of the folder's sub-folders (links to folders included), in ascending byte order.
Result<std::vector<std::string>> ListFolderNames(const std::filesystem::path& folder);

// The debug lines that tell which kind of catalogue is being read, each followed by the quoted name.
struct FolderScanTexts {
    const char* folder_line;  // "try read definition dir"
    const char* found_line;   // "plc definition found for"
};

// Reads every file of the folder into `into`, in name order. The first error ends the scan: the files
// read before it stay, the later ones are not read. A later file with the same key replaces an earlier one.
template <typename Record>
Result<void> ScanFolder(const std::filesystem::path& folder, Progress& progress, const FolderScanTexts& texts,
                        const std::function<Record(const YAML::Node&)>& decode,
                        std::map<std::string, Record>& into) {
    auto names = ListFileNames(folder);
    if (!names) return fail(names.error());
    progress.LogDebug(fmt::format("{} '{}'", texts.folder_line, Utf8Of(folder)));
    for (const auto& name : *names) {
        const std::filesystem::path path = (folder / PathFromUtf8(name)).lexically_normal();
        const std::string key = KeyFromFileName(name);
        progress.LogDebug(fmt::format("try read file '{}'", Utf8Of(path)));
        auto record = yaml::ReadYamlFile<Record>(path, decode);
        if (!record) return fail(record.error());
        progress.LogDebug(fmt::format("{} '{}'", texts.found_line, key));
        into[key] = std::move(*record);
    }
    return {};
}

}  // namespace kodrun::catalogue

#include "iomap/io_config_handler.hpp"

#include <algorithm>
#include <system_error>

#include "common/file_io.hpp"
#include "common/utf8_path.hpp"
#include "common/yaml_fields.hpp"

namespace kodrun::iomap {
namespace {

Result<void> Walk(const std::filesystem::path& folder, std::vector<std::filesystem::path>& found) {
    std::error_code code;
    std::vector<std::filesystem::directory_entry> entries;
    for (std::filesystem::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        entries.push_back(*it);
    }
    if (code) return fail(ErrorKind::IO, "open {}: {}", Utf8Of(folder), SystemErrorText(code));
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return Utf8Of(a.path().filename()) < Utf8Of(b.path().filename());
    });
    // Links are not followed: a link to a folder above would walk for ever.
    for (const auto& entry : entries) {
        const std::filesystem::file_status status = entry.symlink_status(code);
        if (std::filesystem::is_directory(status)) {
            if (auto walked = Walk(entry.path(), found); !walked) return walked;
        } else if (std::filesystem::is_regular_file(status) && entry.path().extension() == ".yaml") {
            found.push_back(entry.path());
        }
    }
    return {};
}

}  // namespace

Result<std::vector<std::filesystem::path>> FindAllYAMLFile(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    if (auto walked = Walk(folder, found); !walked) return fail(walked.error());
    return found;
}

Result<void> IOConfigHandler::ReadIOConfigs(const std::string& application, const std::string& platform,
                                            Progress& progress) {
    IOMapping.clear();
    auto files = FindAllYAMLFile(Dir);
    if (!files) return fail(files.error());
    for (const std::filesystem::path& path : *files) {
        iomap::IOMapping document;
        // A file that does not read completely counts with what was read (the fields and devices before
        // the fault); the note says why.
        auto text = ReadTextFile(path);
        if (!text) {
            progress.LogIWarn(text.error().text);
        } else {
            try {
                yaml::DecodeInto(YAML::Load(*text), document);
            } catch (const YAML::Exception& e) {
                progress.LogIWarn(yaml::FileError(e.what(), Utf8Of(path)).text);
            } catch (const yaml::DecodeError& e) {
                progress.LogIWarn(yaml::FileError(e.what(), Utf8Of(path)).text);
            }
        }
        if (!document.General) continue;
        const General& general = *document.General;
        if (document.IOMapping.empty() && general.Name == application) {
            return fail(ErrorKind::NotFound, "no field ioMapping in config '{}' found",
                        Utf8Of(path.filename()));
        }
        if (general.Type != "IOMapping") continue;
        if (general.Platform && std::find(general.Platform->begin(), general.Platform->end(), platform) ==
                                    general.Platform->end()) {
            continue;
        }
        const std::string key = general.PLCName;
        IOMapping[key] = std::move(document);
    }
    return {};
}

}  // namespace kodrun::iomap

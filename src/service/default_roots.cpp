#include "service/default_roots.hpp"

#include <system_error>

#include "common/utf8_path.hpp"
#include "service/kodrun_config.hpp"

namespace kodrun::service {
namespace {

inline constexpr const char* kProjectDefault = "../proj";
inline constexpr const char* kInstalledConfig = "share/kodrunx/cfg/KodrunX";
inline constexpr const char* kInstalledProject = "proj";

// Matches whole path components only: with "../proj" replaced by "proj", "../proj/a" becomes
// "proj/a" but "../project" stays as it is.
void Rebase(std::string& option, const std::string& from, const std::string& to) {
    if (option == from) {
        option = to;
    } else if (option.size() > from.size() && option.compare(0, from.size(), from) == 0 &&
               option[from.size()] == '/') {
        option = to + option.substr(from.size());
    }
}

}  // namespace

DefaultRoots ResolveDefaultRoots(const std::filesystem::path& executable,
                                 const std::filesystem::path& working_dir) {
    DefaultRoots relative{kCfgDir, kProjectDefault};
    std::error_code error;
    if (std::filesystem::is_directory(working_dir / kCfgDir, error)) return relative;
    const auto bin = executable.parent_path();
    if (bin.filename() != "bin") return relative;
    const auto installed = bin.parent_path() / kInstalledConfig;
    if (!std::filesystem::is_directory(installed, error)) return relative;
    return {Utf8Of(installed.lexically_normal()), kInstalledProject};
}

// -web has no folder by default: the page is built into the program, and -web only points at a copy
// being worked on.
void ApplyDefaultRoots(const DefaultRoots& roots, Options& options) {
    for (std::string* option :
         {&options.plcdef, &options.plctype, &options.platforms, &options.plclibs, &options.protocols,
          &options.templates, &options.iobuilder_config, &options.riolibs_dir}) {
        Rebase(*option, kCfgDir, roots.Config);
    }
    Rebase(options.project, kProjectDefault, roots.Project);
}

}  // namespace kodrun::service

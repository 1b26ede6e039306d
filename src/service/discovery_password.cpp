#include "service/discovery_password.hpp"

#include <cstdlib>

#include "common/file_io.hpp"
#include "common/utf8_path.hpp"

namespace kodrun::service {

std::optional<std::string> ProcessEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

Result<void> ResolvePassword(Options& options, const EnvironmentLookup& environment) {
    if (!options.password.empty()) return {};
    if (!options.password_file.empty()) {
        auto text = ReadTextFile(PathFromUtf8(options.password_file));
        if (!text) return fail(ErrorKind::IO, "cannot read the password file '{}'", options.password_file);
        options.password = text->substr(0, text->find_first_of("\r\n"));
        return {};
    }
    if (auto value = environment(kPasswordVariable)) options.password = *value;
    return {};
}

}  // namespace kodrun::service

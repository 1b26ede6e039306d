/*
 * Reads the two optional boolean switches of a generation request from its JSON body into one
 * options value.
 */
#include "service/generation_options.hpp"

#include <nlohmann/json.hpp>

namespace kodrun::service {

Result<GenerationOptions> ReadGenerationOptions(std::string_view body) {
    GenerationOptions options;
    const auto json = nlohmann::json::parse(body, nullptr, false);
    // Parsing with exceptions off yields a discarded value for malformed text, which is no object,
    // so it ends here too.
    if (!json.is_object()) return options;
    for (auto [key, flag] :
         {std::pair{"dryRun", &options.DryRun}, std::pair{"strictChecks", &options.StrictChecks}}) {
        const auto found = json.find(key);
        if (found == json.end()) continue;
        if (!found->is_boolean())
            return fail(ErrorKind::InvalidInput, "'{}' in the request must be true or false", key);
        *flag = found->get<bool>();
    }
    return options;
}

}  // namespace kodrun::service

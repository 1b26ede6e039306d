/*
 * Renders findings as one line of text each or as a JSON object, keeping the fields' text and the
 * order of the list.
 */
#include "projectcheck/finding.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kodrun::projectcheck {

std::string FindingText(const Finding& finding) {
    const std::string where = finding.Program.empty() ? "" : fmt::format("program '{}': ", finding.Program);
    return fmt::format("{}: {}'{}': {}", finding.Rule, where, finding.Subject, finding.Reason);
}

nlohmann::ordered_json FindingsJson(const Findings& findings) {
    // An explicit array, so that no findings give an empty list and not null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Finding& finding : findings) {
        list.push_back({{"rule", finding.Rule},
                        {"program", finding.Program},
                        {"subject", finding.Subject},
                        {"reason", finding.Reason}});
    }
    return {{"findings", std::move(list)}};
}

}  // namespace kodrun::projectcheck

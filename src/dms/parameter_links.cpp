#include "dms/parameter_links.hpp"

#include <set>
#include <string>
#include <tuple>

#include <fmt/format.h>

namespace kodrun::dms {
namespace {

constexpr const char* kInput = "Input";
constexpr const char* kOutput = "Output";

// One assignment as the program writes it: application, target, source and the two types.
using Statement = std::tuple<std::string, std::string, std::string, std::string, std::string>;

bool IsPlainLink(const Parameter& parameter, const char* direction) {
    return parameter.ParData == direction && !parameter.OnInstance && !parameter.IsInstance;
}

// "A.a := B.b" is written before A's call for A's input link to B.b, and after B's call for B's output
// link to A.a. When the plant describes one link from both ends, the reader's input keeps it.
void DropLinksDescribedTwice(DMSObjects& objects, Progress& progress) {
    std::set<Statement> inputs;
    for (const auto& [key, list] : objects.Items) {
        for (const DMSObjectPtr& object : list.Objects) {
            if (!object->Parameters) continue;
            for (const auto* slice : {&object->Parameters->PAR_IN, &object->Parameters->PAR_DATA}) {
                if (!*slice) continue;
                for (const Parameter& in : (*slice)->Items) {
                    if (!IsPlainLink(in, kInput)) continue;
                    inputs.emplace(object->PLCName, in.Name, in.Value, in.BaseType, in.ValueBaseType);
                }
            }
        }
    }
    if (inputs.empty()) return;
    for (const auto& [key, list] : objects.Items) {
        for (const DMSObjectPtr& object : list.Objects) {
            if (!object->Parameters) continue;
            for (auto* slice : {&object->Parameters->PAR_DATA, &object->Parameters->PAR_OUT}) {
                if (!*slice) continue;
                std::erase_if((*slice)->Items, [&](const Parameter& out) {
                    if (!IsPlainLink(out, kOutput)) return false;
                    const Statement statement{object->PLCName, out.Value, out.Name, out.ValueBaseType,
                                              out.BaseType};
                    if (!inputs.contains(statement)) return false;
                    progress.LogDebug(fmt::format(
                        "link '{} := {}' is described by both its ends; written once", out.Value, out.Name));
                    return true;
                });
            }
        }
    }
}

}  // namespace

void ResolveParameterLinks(DMSObjects& objects, const catalogue::PLCLibs& catalogue, Progress& progress) {
    for (const Error& error : objects.SetParameterInfos(catalogue)) {
        progress.UpdateWarning(kParameterLinksStep, error.text);
    }
    DropLinksDescribedTwice(objects, progress);
}

}  // namespace kodrun::dms

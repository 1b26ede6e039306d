#include "service/generation_controllers.hpp"

#include <fmt/format.h>

#include "catalogue/plc_general_binding.hpp"
#include "common/time_text.hpp"
#include "framework/http_context.hpp"
#include "projectcheck/finding.hpp"
#include "service/controller_support.hpp"
#include "service/kodrun_config.hpp"

namespace kodrun::service {

using nlohmann::ordered_json;

std::map<std::string, ordered_json> GenerationAnswer(const GenerationResult& generated) {
    std::map<std::string, ordered_json> answer{{"result", ordered_json(generated.Definition)},
                                               {"status", generated.Status},
                                               {"timestamp", FormatRFC3339(Now())}};
    // A dry run's product is its findings; a generation's stay in cfg/checks.json.
    if (generated.DryRun)
        answer.emplace("findings", projectcheck::FindingsJson(generated.Findings)["findings"]);
    return answer;
}

void PostPlatformGeneratePLC(KodrunConfig& kodrun, framework::Context& ctx) {
    auto request = catalogue::BindPLCGeneral(ctx.Body());
    if (!request) return ReplyError(ctx, request.error().text);
    auto options = ReadGenerationOptions(ctx.Body());
    if (!options) return ReplyError(ctx, options.error().text);
    if (const size_t waiting = kodrun.Worker.Waiting(); waiting >= kMaxWaitingGenerations) {
        return ReplyRecords(
            ctx, 503,
            {{"error", fmt::format("{} generations are waiting already; try again later", waiting)}});
    }
    // The context is shared: the answer leaves from the worker when the generation ends.
    kodrun.Worker.Submit([ctx, &kodrun, general = std::move(*request), options = *options]() mutable {
        // A client that has gone would get no answer, and its generation would still write to the DMS.
        if (ctx.ClientGone()) {
            kodrun.progress().LogIWarn("generation of '" + general.Name + "' dropped: its client has gone");
            return;
        }
        // Nor would one that leaves while its generation runs: that generation stops as at shutdown.
        const auto run = kodrun.BeginGeneration();
        const auto watch = ctx.OnClientGone(run->ClientGoneHook());
        framework::RecoverPanics(ctx, [&](framework::Context& answer) {
            auto generated = kodrun.Generate(general, options);
            if (!generated && run->StoppedForClient()) {
                kodrun.progress().LogIWarn("generation of '" + general.Name +
                                           "' cancelled: its client has gone");
            }
            if (!generated) return ReplyError(answer, generated.error().text);
            ReplyRecords(answer, 200, GenerationAnswer(*generated));
        });
    });
}

void GetPLCLibVersions(KodrunConfig& kodrun, framework::Context& ctx) {
    auto versions = kodrun.PLCLibs->GetPLCLibGenVersions();
    if (!versions) return ReplyError(ctx, versions.error().text);
    ReplyRecords(ctx, 200, {{"versions", ordered_json(*versions)}});
}

}  // namespace kodrun::service

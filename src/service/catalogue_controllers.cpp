/*
 * Answers catalogue requests by looking data up in the configuration's stores and sending it as
 * JSON with status 200. The handlers that take a platform from the route pass a failed lookup's
 * text to ReplyError and return before any other answer is sent.
 */
#include "service/catalogue_controllers.hpp"

#include "service/controller_support.hpp"
#include "service/kodrun_config.hpp"

namespace kodrun::service {

using nlohmann::ordered_json;

void GetPlatforms(KodrunConfig& kodrun, framework::Context& ctx) {
    const auto& platforms = kodrun.Platforms->GetPlatforms();
    // A missing platform list is not an error here: the answer is {"platforms":null}, still with
    // status 200.
    ordered_json list = platforms ? ordered_json(platforms->Platforms) : ordered_json(nullptr);
    ReplyRecords(ctx, 200, {{"platforms", list}});
}

void GetPlatformPLCDefinition(KodrunConfig& kodrun, framework::Context& ctx) {
    auto platform = ctx.Param("platform");
    auto definition = kodrun.PLCDefintion->GetDefinitionByPlatform(platform);
    if (!definition) return ReplyError(ctx, definition.error().text);
    ReplyRecords(ctx, 200, {{"definition", ordered_json(*definition)}, {"platform", platform}});
}

void GetProtocols(KodrunConfig& kodrun, framework::Context& ctx) {
    auto platform = ctx.Param("platform");
    auto protocols = kodrun.ProtocolHandler->GetProtocolsByPlatform(platform);
    if (!protocols) return ReplyError(ctx, protocols.error().text);
    ReplyRecords(ctx, 200, {{"platform", platform}, {"protocols", ordered_json(*protocols)}});
}

void GetPlatformPLCTypes(KodrunConfig& kodrun, framework::Context& ctx) {
    auto platform = ctx.Param("platform");
    auto plcs = kodrun.PLCTypes->GetPLCsJson(platform);
    if (!plcs) return ReplyError(ctx, plcs.error().text);
    // The text ReplyRecords writes for the two keys, with the list encoded once at load: clients of the
    // catalogue may ask for it many times a second.
    const std::string name =
        ordered_json(platform).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The list is inserted as it stands, so it must already be valid JSON. The keys are in
    // ascending order by hand, as RecordsText would write them. The fixed text takes 12 + 8 + 1 =
    // 21 characters, so the 22 reserved leave room for the whole body.
    std::string body;
    body.reserve(name.size() + plcs->size() + 22);
    body.append(R"({"platform":)").append(name).append(R"(,"plcs":)").append(*plcs).push_back('}');
    ctx.Data(200, kJsonContentType, std::move(body));
}

}  // namespace kodrun::service

#include "service/routes.hpp"

#include "service/catalogue_controllers.hpp"
#include "service/generation_controllers.hpp"

namespace kodrun::service {
namespace {

using Controller = void (*)(KodrunConfig&, framework::Context&);

framework::HandlerFunc With(KodrunConfig& kodrun, Controller controller) {
    return [&kodrun, controller](framework::Context& ctx) { controller(kodrun, ctx); };
}

}  // namespace

void RegisterRoutes(framework::Server& reporter, KodrunConfig& kodrun) {
    auto v1 = reporter.NewRouteGroup("/v1");
    v1.GET("/platforms", With(kodrun, GetPlatforms));
    v1.GET("/platforms/:platform/definitions", With(kodrun, GetPlatformPLCDefinition));
    v1.GET("/platforms/:platform/protocols", With(kodrun, GetProtocols));
    v1.GET("/platforms/:platform/types", With(kodrun, GetPlatformPLCTypes));
    v1.POST("/platforms/generatePLC", With(kodrun, PostPlatformGeneratePLC));
    v1.POST("/external/generate/state", [&reporter](framework::Context& ctx) { reporter.PostState(ctx); });
    v1.GET("/libraries/versions", With(kodrun, GetPLCLibVersions));
    v1.GET("/external/generate/state", [&reporter](framework::Context& ctx) { reporter.GetState(ctx); });
}

}  // namespace kodrun::service

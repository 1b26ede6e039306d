#include "service/routes.hpp"

#include "service/catalogue_controllers.hpp"
#include "service/generation_controllers.hpp"

namespace kodrun::service {

void RegisterRoutes(framework::Server& reporter) {
    auto v1 = reporter.NewRouteGroup("/v1");
    v1.GET("/platforms", GetPlatforms);
    v1.GET("/platforms/:platform/definitions", GetPlatformPLCDefinition);
    v1.GET("/platforms/:platform/protocols", GetProtocols);
    v1.GET("/platforms/:platform/types", GetPlatformPLCTypes);
    v1.POST("/platforms/generatePLC", PostPlatformGeneratePLC);
    v1.POST("/external/generate/state", [&reporter](framework::Context& ctx) { reporter.PostState(ctx); });
    v1.GET("/libraries/versions", GetPLCLibVersions);
    v1.GET("/external/generate/state", [&reporter](framework::Context& ctx) { reporter.GetState(ctx); });
}

}  // namespace kodrun::service

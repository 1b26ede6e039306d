/*
 * Maps the "/v1" paths to the controllers that answer them. Controllers are plain functions taking
 * the configuration, so With binds each to the one KodrunConfig, while the two generation state
 * routes go straight to the server object and the interface description needs neither.
 */
#include "service/routes.hpp"

#include "embedded/interface_description.hpp"
#include "service/catalogue_controllers.hpp"
#include "service/generation_controllers.hpp"

namespace kodrun::service {
namespace {

using Controller = void (*)(KodrunConfig&, framework::Context&);

// The configuration is captured by reference and the function pointer by value, so the handler
// stays valid after With returns but not after the configuration is gone.
framework::HandlerFunc With(KodrunConfig& kodrun, Controller controller) {
    return [&kodrun, controller](framework::Context& ctx) { controller(kodrun, ctx); };
}

// The OpenAPI description of these routes, as built into the program.
void GetInterfaceDescription(framework::Context& ctx) {
    // front() needs at least one embedded file; with an empty list the behaviour is undefined.
    const EmbeddedFile& description = EmbeddedInterfaceDescription().front();
    // Tells browsers to keep to the declared content type instead of guessing one from the bytes.
    ctx.Header("X-Content-Type-Options", "nosniff");
    ctx.Data(200, std::string(description.ContentType), std::string(description.Bytes));
}

}  // namespace

void RegisterRoutes(framework::Server& reporter, KodrunConfig& kodrun) {
    auto v1 = reporter.NewRouteGroup("/v1");
    // The catalogue is read-only after start-up: its lookups answer from memory at once.
    v1.QuickGET("/platforms", With(kodrun, GetPlatforms));
    v1.QuickGET("/platforms/:platform/definitions", With(kodrun, GetPlatformPLCDefinition));
    v1.QuickGET("/platforms/:platform/protocols", With(kodrun, GetProtocols));
    v1.QuickGET("/platforms/:platform/types", With(kodrun, GetPlatformPLCTypes));
    v1.POST("/platforms/generatePLC", With(kodrun, PostPlatformGeneratePLC));
    // These handlers hold the server by reference, so it must live as long as they can be called.
    v1.POST("/external/generate/state", [&reporter](framework::Context& ctx) { reporter.PostState(ctx); });
    v1.GET("/libraries/versions", With(kodrun, GetPLCLibVersions));
    v1.GET("/external/generate/state", [&reporter](framework::Context& ctx) { reporter.GetState(ctx); });
    v1.QuickGET("/openapi.yaml", GetInterfaceDescription);
}

}  // namespace kodrun::service

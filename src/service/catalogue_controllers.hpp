#pragma once
// The catalogue's HTTP handlers, given the configuration by the route set-up; a lookup failure is
// answered 400 with {"error": text}.
#include "framework/http_context.hpp"

namespace kodrun::service {

class KodrunConfig;

void GetPlatforms(KodrunConfig& kodrun, framework::Context& ctx);
void GetPlatformPLCDefinition(KodrunConfig& kodrun, framework::Context& ctx);
void GetProtocols(KodrunConfig& kodrun, framework::Context& ctx);
void GetPlatformPLCTypes(KodrunConfig& kodrun, framework::Context& ctx);

}  // namespace kodrun::service

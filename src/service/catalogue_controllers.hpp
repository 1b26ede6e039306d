#pragma once
// The catalogue's HTTP handlers. Each takes the KodrunConfig that the request-context middleware stored
// under "kodrun"; a lookup failure is answered 400 with {"error": text}.
#include "framework/http_context.hpp"

namespace kodrun::service {

void GetPlatforms(framework::Context& ctx);
void GetPlatformPLCDefinition(framework::Context& ctx);
void GetProtocols(framework::Context& ctx);
void GetPlatformPLCTypes(framework::Context& ctx);

}  // namespace kodrun::service

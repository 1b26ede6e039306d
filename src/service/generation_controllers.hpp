#pragma once
// The HTTP handlers of generation and of the library catalogue's versions.
#include "framework/http_context.hpp"

namespace kodrun::service {

// Generations queued behind the running one; more are refused with 503.
inline constexpr size_t kMaxWaitingGenerations = 8;

class KodrunConfig;

// Binds the body into the PLC's settings and answers when its generation has ended; generations wait
// for each other on the generation worker, so this handler never holds a server thread meanwhile.
void PostPlatformGeneratePLC(KodrunConfig& kodrun, framework::Context& ctx);
void GetPLCLibVersions(KodrunConfig& kodrun, framework::Context& ctx);

}  // namespace kodrun::service

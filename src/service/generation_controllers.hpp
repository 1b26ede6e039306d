#pragma once
// The HTTP handlers of generation and of the library catalogue's versions.
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/http_context.hpp"

namespace kodrun::service {

// Generations queued behind the running one; more are refused with 503.
inline constexpr size_t kMaxWaitingGenerations = 8;

class KodrunConfig;
struct GenerationResult;

// The answer of a generation that succeeded: the definition, the target generator's text, the time.
std::map<std::string, nlohmann::ordered_json> GenerationAnswer(const GenerationResult& generated);

// Binds the body into the PLC's settings and answers when its generation has ended; generations wait
// for each other on the generation worker, so this handler never holds a server thread meanwhile.
void PostPlatformGeneratePLC(KodrunConfig& kodrun, framework::Context& ctx);
void GetPLCLibVersions(KodrunConfig& kodrun, framework::Context& ctx);

}  // namespace kodrun::service

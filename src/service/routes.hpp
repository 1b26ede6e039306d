#pragma once
#include "framework/progress_reporter.hpp"

namespace kodrun::service {

class KodrunConfig;

// The service's HTTP routes under "/v1", in their fixed order. The handlers keep `kodrun`, which must
// outlive the serving.
void RegisterRoutes(framework::Server& reporter, KodrunConfig& kodrun);

}  // namespace kodrun::service

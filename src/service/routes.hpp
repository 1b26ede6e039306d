#pragma once
#include "framework/progress_reporter.hpp"

namespace kodrun::service {

// The service's HTTP routes under "/v1", in their fixed order.
void RegisterRoutes(framework::Server& reporter);

}  // namespace kodrun::service

#pragma once
// The body of one POST: decoded as a DMS request, answered by the simulator, logged, and the plant saved
// when a set changed it. A body that is not a DMS request is answered with 400 and {"error": "..."}.
#include <filesystem>
#include <mutex>
#include <string>

#include "common/result.hpp"
#include "kodrunx-dms-sim/http_server.hpp"
#include "kodrunx-dms-sim/request_log.hpp"
#include "kodrunx-dms-sim/simulator.hpp"

namespace kodrun::dmssim {

class JsonDataEndpoint {
  public:
    // `log` may be null; an empty `save_file` keeps changes in memory only.
    JsonDataEndpoint(Simulator& simulator, RequestLog* log, std::filesystem::path save_file);

    HttpAnswer Post(const std::string& body);

    // Writes the plant when it changed since the last successful write (a failed write after a set is
    // retried here, at shutdown).
    Result<void> SaveIfChanged();

  private:
    Simulator& simulator_;
    RequestLog* log_;
    std::filesystem::path save_file_;
    std::mutex save_mutex_;
    bool unsaved_ = false;
};

}  // namespace kodrun::dmssim

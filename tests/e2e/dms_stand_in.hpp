#pragma once
// The DMS stand-in as a child process, and the demo generation request that reads from it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "running_service.hpp"

namespace kodrun::e2e {

std::filesystem::path DemoPlant();

// The DMS stand-in serving a plant (the demo plant unless named) on a free port, with its request log.
class DmsStandIn {
  public:
    explicit DmsStandIn(const std::filesystem::path& plant = DemoPlant());
    // 0 when the stand-in did not start.
    uint16_t Port() const { return port_; }
    std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(port_) + "/json_data"; }
    std::vector<nlohmann::json> Requests() const;

  private:
    TempDir dir_;
    std::unique_ptr<ServiceProcess> process_;
    uint16_t port_ = 0;
};

// The demo's IO mapping document in "<projects>/DemoPlant/cfg", where a generation of the demo plant
// looks for it (as the demo script puts it); gives that folder.
std::filesystem::path PutDemoIOMapping(const std::filesystem::path& projects);

// The README's demo request for the demo PLC, reading from the DMS at endpoint.
nlohmann::json DemoRequest(const std::string& endpoint);

}  // namespace kodrun::e2e

#pragma once
// The real kodrunx started from a build folder, and a discovery stand-in that learns its port.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.hpp"
#include "fake_http_server.hpp"

namespace kodrun::e2e {

// A fresh folder under the temporary folder, removed by the destructor.
class TempDir {
public:
    explicit TempDir(const std::string& name);
    ~TempDir();
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A port that was free a moment ago.
uint16_t FreePort();

inline constexpr const char* kPassword = "pw-e2e-Secret-41";

// A discovery stand-in that accepts the login and every registration.
std::unique_ptr<test_support::FakeHttpServer> DiscoveryStandIn(uint16_t port = 0);

// The port of the first registered url ("http://[::]:PORT"); 0 before any registration.
uint16_t PortOfRegistration(const test_support::FakeHttpServer& discovery);

// What follows the marker up to the end of its line, once the file holds such a complete line; nothing
// when the process ended or the limit passed first.
std::optional<std::string> WaitForLine(const std::filesystem::path& file, const std::string& marker,
                                       ServiceProcess& process, std::chrono::milliseconds limit);

// A folder laid out as a user's clone: cfg/ (the bundled configuration) beside build/, which holds the
// CODESYS stand-in that the demo PLC types start from the working folder.
void LayOutCloneFolder(const std::filesystem::path& root);

std::filesystem::path DemoPlant();

// The DMS stand-in serving a plant (the demo plant unless named) on a free port, with its request log.
class DmsStandIn {
  public:
    explicit DmsStandIn(const std::filesystem::path& plant = DemoPlant());
    uint16_t Port() const { return port_; }
    std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(port_) + "/json_data"; }
    std::vector<nlohmann::json> Requests() const;

  private:
    TempDir dir_;
    std::unique_ptr<ServiceProcess> process_;
    uint16_t port_ = 0;
};

// The generation request of the demo PLC, reading the plant at the endpoint.
nlohmann::json DemoRequest(const std::string& endpoint);

// The service as a user starts it: from a build folder beside the bundled configuration, logging at
// debug level into build/kodrunx.log.
class RunningService {
public:
    RunningService(const std::string& name, std::vector<std::string> extra_args, uint16_t discovery_port);

    ServiceProcess& Process() { return *process_; }
    std::string Log() const;
    std::string Stderr() const;
    std::filesystem::path Root() const { return dir_.Path(); }

private:
    TempDir dir_;
    std::unique_ptr<ServiceProcess> process_;
};

}  // namespace kodrun::e2e

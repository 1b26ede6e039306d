#pragma once
// The real kodrunx started from a build folder, and a discovery stand-in that learns its port.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio.hpp>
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

// A loopback port held by a bound socket that does not listen: connections to it are refused until a
// stand-in takes the port over (both sockets allow address reuse), and no one else is handed it meanwhile.
class ReservedPort {
  public:
    ReservedPort();
    uint16_t Port() const { return port_; }

  private:
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
    uint16_t port_ = 0;
};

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

// The service as a user starts it: from a build folder beside the bundled configuration, logging at
// debug level into build/kodrunx.log.
class RunningService {
  public:
    RunningService(const std::string& name, std::vector<std::string> extra_args, uint16_t discovery_port);

    ServiceProcess& Process() { return *process_; }
    // The port the service bound, read from its log; 0 when it did not serve within the limit.
    uint16_t WaitServingPort(std::chrono::milliseconds limit);
    std::string Log() const;
    std::string Stderr() const;
    std::filesystem::path Root() const { return dir_.Path(); }

  private:
    TempDir dir_;
    std::unique_ptr<ServiceProcess> process_;
};

}  // namespace kodrun::e2e

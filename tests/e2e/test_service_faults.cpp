#include <thread>

#include <asio.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "running_service.hpp"
#include "test_client.hpp"

namespace kodrun::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Retries until the service answers on the port, within a bound.
bool WaitAnswering(RunningService& service, uint16_t port) {
    auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until && service.Process().Running()) {
        if (test_support::HttpGet("127.0.0.1", port, "/v1/platforms", 2s)) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(ServiceFaults, DiscoveryDownAtFirstDelaysNothing) {
    ReservedPort discovery_port;
    RunningService service("discovery-down", {}, discovery_port.Port());
    uint16_t port = service.WaitServingPort(20s);
    ASSERT_NE(port, 0) << service.Stderr();
    ASSERT_TRUE(WaitAnswering(service, port)) << service.Stderr();

    auto discovery = DiscoveryStandIn(discovery_port.Port());
    EXPECT_TRUE(discovery->WaitForRequests(2, 30s)) << "no registration after the discovery service came up";
    EXPECT_EQ(PortOfRegistration(*discovery), port);
    EXPECT_EQ(service.Log().find(kPassword), std::string::npos);
}

TEST(ServiceFaults, PortInUseEndsWithStatusOne) {
    asio::io_context io;
    asio::ip::tcp::acceptor holder(io, asio::ip::tcp::endpoint(asio::ip::tcp::v6(), 0));
    uint16_t port = holder.local_endpoint().port();
    ReservedPort no_discovery;
    RunningService service("port-in-use", {"-port", std::to_string(port)}, no_discovery.Port());
    EXPECT_EQ(service.Process().WaitExit(20s), std::optional<int>(1));
    EXPECT_NE(service.Log().find(R"("level":"error")"), std::string::npos) << service.Log();
}

TEST(ServiceFaults, BadAllowedOriginRefusesToStart) {
    ReservedPort no_discovery;
    RunningService service("bad-origin", {"-allow-origins", "ftp://ui.local"}, no_discovery.Port());
    auto status = service.Process().WaitExit(20s);
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 0);
    EXPECT_NE(service.Stderr().find("ftp://ui.local"), std::string::npos) << service.Stderr();
    EXPECT_EQ(service.Log().find("Start"), std::string::npos);
}

TEST(ServiceFaults, MissingCatalogueFolderStillServesAndShowsTheFailure) {
    ReservedPort no_discovery;
    RunningService service("missing-catalogue", {"-plcdef", "no-such-folder"}, no_discovery.Port());
    uint16_t port = service.WaitServingPort(20s);
    ASSERT_NE(port, 0) << service.Stderr();
    ASSERT_TRUE(WaitAnswering(service, port)) << service.Stderr();
    auto states = test_support::HttpGet("127.0.0.1", port, "/v1/external/generate/state");
    ASSERT_TRUE(states);
    auto list = json::parse(states->body)["Result"];
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back()["Message"], "Finished with error");
    EXPECT_EQ(list.back()["Error"].get<std::string>().rfind("Init PLCDefintion: ", 0), 0u) << list.back();
    EXPECT_NE(service.Log().find(R"("msg":"Error Init PLCDefintion: )"), std::string::npos);

    // The loaders after the failing one stay empty.
    auto types = test_support::HttpGet("127.0.0.1", port, "/v1/platforms/CODESYS/types");
    ASSERT_TRUE(types);
    EXPECT_EQ(types->status, 400);
    auto platforms = test_support::HttpGet("127.0.0.1", port, "/v1/platforms");
    ASSERT_TRUE(platforms);
    EXPECT_EQ(platforms->body, R"({"platforms":null})");
}

}  // namespace
}  // namespace kodrun::e2e

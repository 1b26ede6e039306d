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
    uint16_t discovery_port = FreePort();
    uint16_t port = FreePort();
    RunningService service("discovery-down", {"-port", std::to_string(port)}, discovery_port);
    ASSERT_TRUE(WaitAnswering(service, port)) << service.Stderr();

    auto discovery = DiscoveryStandIn(discovery_port);
    EXPECT_TRUE(discovery->WaitForRequests(2, 30s)) << "no registration after the discovery service came up";
    EXPECT_EQ(PortOfRegistration(*discovery), port);
    EXPECT_EQ(service.Log().find(kPassword), std::string::npos);
}

TEST(ServiceFaults, PortInUseEndsWithStatusOne) {
    asio::io_context io;
    asio::ip::tcp::acceptor holder(io, asio::ip::tcp::endpoint(asio::ip::tcp::v6(), 0));
    uint16_t port = holder.local_endpoint().port();
    RunningService service("port-in-use", {"-port", std::to_string(port)}, FreePort());
    EXPECT_EQ(service.Process().WaitExit(20s), std::optional<int>(1));
    EXPECT_NE(service.Log().find(R"("level":"error")"), std::string::npos) << service.Log();
    // The cause on stderr too, not only in the log.
    EXPECT_NE(service.Stderr().find("kodrunx: cannot listen on ':" + std::to_string(port) + "': "),
              std::string::npos)
        << service.Stderr();
    EXPECT_NE(service.Stderr().find("in use"), std::string::npos) << service.Stderr();
    EXPECT_EQ(service.Stderr().find("server listens on"), std::string::npos) << service.Stderr();
}

TEST(ServiceFaults, BadAllowedOriginRefusesToStart) {
    RunningService service("bad-origin", {"-allow-origins", "ftp://ui.local"}, FreePort());
    auto status = service.Process().WaitExit(20s);
    ASSERT_TRUE(status);
    EXPECT_NE(*status, 0);
    EXPECT_NE(service.Stderr().find("ftp://ui.local"), std::string::npos) << service.Stderr();
    EXPECT_EQ(service.Log().find("Start"), std::string::npos);
}

TEST(ServiceFaults, MissingCatalogueFolderStillServesAndShowsTheFailure) {
    uint16_t port = FreePort();
    RunningService service("missing-catalogue", {"-port", std::to_string(port), "-plcdef", "no-such-folder"},
                           FreePort());
    ASSERT_TRUE(WaitAnswering(service, port)) << service.Stderr();
    auto states = test_support::HttpGet("127.0.0.1", port, "/v1/external/generate/state");
    ASSERT_TRUE(states);
    auto list = json::parse(states->body)["Result"];
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back()["Message"], "Finished with error");
    EXPECT_EQ(list.back()["Error"].get<std::string>().rfind("Init PLCDefintion: ", 0), 0u) << list.back();
    EXPECT_NE(service.Log().find(R"("msg":"Error Init PLCDefintion: )"), std::string::npos);
    EXPECT_NE(service.Stderr().find("did not load completely"), std::string::npos) << service.Stderr();
    EXPECT_NE(service.Stderr().find("no-such-folder"), std::string::npos) << service.Stderr();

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

#include <filesystem>
#include <optional>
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

    // The loaders after the failing one stay empty.
    auto types = test_support::HttpGet("127.0.0.1", port, "/v1/platforms/CODESYS/types");
    ASSERT_TRUE(types);
    EXPECT_EQ(types->status, 400);
    auto platforms = test_support::HttpGet("127.0.0.1", port, "/v1/platforms");
    ASSERT_TRUE(platforms);
    EXPECT_EQ(platforms->body, R"({"platforms":null})");
}

// SIGTERM while the DMS holds a request: the exchange is abandoned, the generation answers with the
// cancellation, the service ends long before the DMS time limit and nothing is written after "End".
TEST(ServiceFaults, ShutdownDuringAHungDmsRequestCancelsTheGeneration) {
    test_support::FakeHttpServer dms([](const test_support::FakeRequest&) {
        test_support::FakeResponse held;
        held.hold = true;
        return held;
    });
    auto discovery = DiscoveryStandIn();
    RunningService service("shutdown-during-dms", {}, discovery->Port());
    ASSERT_TRUE(discovery->WaitForRequests(2, 20s)) << service.Stderr();
    const uint16_t port = PortOfRegistration(*discovery);

    json request = {{"platform", "CODESYS"},     {"name", "PLC1"},        {"ip", "10.0.0.2"},
                    {"subnet", "255.255.255.0"}, {"gateway", "10.0.0.1"}, {"port", 11740},
                    {"plcType", "DemoControl S"}, {"protocol", "Modbus"}, {"libraryVersion", "1.0.0"},
                    {"source", {{"endpoint", dms.BaseUrl() + "/json_data"}}}};
    std::optional<Result<test_support::HttpReply>> answer;
    std::thread client([&] {
        answer = test_support::SendHttp("127.0.0.1", port,
                                        {"POST", "/v1/platforms/generatePLC", {}, request.dump()}, 60s);
    });
    ASSERT_TRUE(dms.WaitForRequests(1, 20s));
    service.Process().Interrupt();
    // Far below the DMS's 300 s limit; the service promises 2 s, the bound leaves room for a busy machine.
    EXPECT_EQ(service.Process().WaitExit(30s), std::optional<int>(0));
    client.join();

    ASSERT_TRUE(answer && *answer) << (answer && !*answer ? (*answer).error().text : "no answer");
    EXPECT_EQ((*answer)->status, 400);
    const std::string log = service.Log();
    const size_t end = log.find("End ####");
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_EQ(log.find("\n", log.find('\n', end) + 1), std::string::npos) << "lines after End: " << log.substr(end);
    EXPECT_FALSE(std::filesystem::exists(service.Root() / "proj"));
}

}  // namespace
}  // namespace kodrun::e2e

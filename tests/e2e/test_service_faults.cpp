#include <filesystem>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "running_service.hpp"
#include "test_client.hpp"
#include "under_wine.hpp"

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

// A generation request for the demo PLC against the given DMS.
std::string GenerationBody(const std::string& endpoint) {
    return json{{"platform", "CODESYS"},      {"name", "PLC1"},
                {"ip", "10.0.0.2"},           {"subnet", "255.255.255.0"},
                {"gateway", "10.0.0.1"},      {"port", 11740},
                {"plcType", "DemoControl S"}, {"protocol", "Modbus"},
                {"libraryVersion", "1.0.0"},  {"source", {{"endpoint", endpoint}}}}
        .dump();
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
    // The cause on stderr too, not only in the log.
    EXPECT_NE(service.Stderr().find("kodrunx: cannot listen on ':" + std::to_string(port) + "': "),
              std::string::npos)
        << service.Stderr();
    EXPECT_NE(service.Stderr().find("in use"), std::string::npos) << service.Stderr();
    EXPECT_EQ(service.Stderr().find("server listens on"), std::string::npos) << service.Stderr();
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

// SIGTERM while the DMS holds a request: the exchange is abandoned, the generation answers with the
// cancellation, the service ends long before the DMS time limit and nothing is written after "End".
TEST(ServiceFaults, ShutdownDuringAHungDmsRequestCancelsTheGeneration) {
    if (test_support::UnderWine()) GTEST_SKIP() << test_support::kNoConsoleEvents;
    test_support::FakeHttpServer dms([](const test_support::FakeRequest&) {
        test_support::FakeResponse held;
        held.hold = true;
        return held;
    });
    auto discovery = DiscoveryStandIn();
    RunningService service("shutdown-during-dms", {}, discovery->Port());
    ASSERT_TRUE(discovery->WaitForRequests(2, 20s)) << service.Stderr();
    const uint16_t port = PortOfRegistration(*discovery);

    json request = {{"platform", "CODESYS"},      {"name", "PLC1"},
                    {"ip", "10.0.0.2"},           {"subnet", "255.255.255.0"},
                    {"gateway", "10.0.0.1"},      {"port", 11740},
                    {"plcType", "DemoControl S"}, {"protocol", "Modbus"},
                    {"libraryVersion", "1.0.0"},  {"source", {{"endpoint", dms.BaseUrl() + "/json_data"}}}};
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
    EXPECT_EQ(log.find("\n", log.find('\n', end) + 1), std::string::npos)
        << "lines after End: " << log.substr(end);
    EXPECT_FALSE(std::filesystem::exists(service.Root() / "proj"));
}

// A client that leaves while its generation waits on a DMS that never answers: the generation stops as at
// shutdown, so the next one runs at once instead of after the DMS's 300 s limit, and nothing is written.
TEST(ServiceFaults, AGenerationWhoseClientLeavesIsCancelled) {
    test_support::FakeHttpServer held([](const test_support::FakeRequest&) {
        test_support::FakeResponse response;
        response.hold = true;
        return response;
    });
    test_support::FakeHttpServer failing([](const test_support::FakeRequest&) {
        return test_support::FakeResponse{500, "", false};
    });
    auto discovery = DiscoveryStandIn();
    RunningService service("client-leaves", {}, discovery->Port());
    ASSERT_TRUE(discovery->WaitForRequests(2, 20s)) << service.Stderr();
    const uint16_t port = PortOfRegistration(*discovery);
    const auto body = GenerationBody;

    {
        asio::io_context io;
        asio::ip::tcp::socket client(io);
        client.connect({asio::ip::make_address("127.0.0.1"), port});
        const std::string request = body(held.BaseUrl());
        asio::write(client, asio::buffer("POST /v1/platforms/generatePLC HTTP/1.1\r\nHost: x\r\n"
                                         "Content-Type: application/json\r\nContent-Length: " +
                                         std::to_string(request.size()) + "\r\n\r\n" + request));
        ASSERT_TRUE(held.WaitForRequests(1, 20s)) << service.Stderr();
    }  // the client leaves

    const auto stopped =
        WaitForLine(service.Root() / "build" / "kodrunx.log",
                    "generation of 'PLC1' cancelled: its client has gone", service.Process(), 30s);
    EXPECT_TRUE(stopped) << service.Log();
    auto next = test_support::SendHttp(
        "127.0.0.1", port, {"POST", "/v1/platforms/generatePLC", {}, body(failing.BaseUrl())}, 30s);
    ASSERT_TRUE(next) << next.error().text;
    EXPECT_EQ(next->status, 400);
    EXPECT_FALSE(failing.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(service.Root() / "proj"));
    EXPECT_EQ(held.Requests().size(), 1u);
}

// Generations wait one behind the other. One whose client has gone is dropped before it starts (it would
// still read and write back to the DMS), and beyond eight waiting ones new requests are refused with 503.
TEST(ServiceFaults, AbandonedQueuedGenerationsAreDroppedAndTheQueueIsBounded) {
    auto held = std::make_unique<test_support::FakeHttpServer>([](const test_support::FakeRequest&) {
        test_support::FakeResponse response;
        response.hold = true;
        return response;
    });
    test_support::FakeHttpServer later_dms([](const test_support::FakeRequest&) {
        return test_support::FakeResponse{500, "", false};
    });
    auto discovery = DiscoveryStandIn();
    RunningService service("abandoned-queue", {}, discovery->Port());
    ASSERT_TRUE(discovery->WaitForRequests(2, 20s)) << service.Stderr();
    const uint16_t port = PortOfRegistration(*discovery);
    const auto body = GenerationBody;

    // The first generation hangs on its DMS; the ones behind it come from clients that leave at once.
    std::thread first([&] {
        Ignore(test_support::SendHttp("127.0.0.1", port,
                                      {"POST", "/v1/platforms/generatePLC", {}, body(held->BaseUrl())}, 60s),
               "the service may end this generation before it answers");
    });
    ASSERT_TRUE(held->WaitForRequests(1, 20s));
    const std::string abandoned = body(later_dms.BaseUrl());
    auto leave_after_posting = [&] {
        asio::io_context io;
        asio::ip::tcp::socket socket(io);
        socket.connect({asio::ip::make_address("127.0.0.1"), port});
        const std::string text = "POST /v1/platforms/generatePLC HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                 std::to_string(abandoned.size()) + "\r\n\r\n" + abandoned;
        asio::write(socket, asio::buffer(text));
    };
    bool refused = false;
    for (int i = 0; i < 40 && !refused; ++i) {
        leave_after_posting();
        // A probe that queues instead of being refused gives up after a while and is abandoned as well.
        auto probe = test_support::SendHttp("127.0.0.1", port,
                                            {"POST", "/v1/platforms/generatePLC", {}, abandoned}, 500ms);
        if (probe && probe->status == 503) {
            refused = true;
            EXPECT_EQ(json::parse(probe->body)["error"],
                      "8 generations are waiting already; try again later");
        }
    }
    EXPECT_TRUE(refused) << "the queue of waiting generations never filled";

    held.reset();  // the first generation fails; every waiting one has lost its client
    first.join();
    // Only the generation whose client waits for it reaches the DMS.
    auto dropped_all = [&] {
        const std::string log = service.Log();
        size_t count = 0;
        for (size_t at = log.find("dropped: its client has gone"); at != std::string::npos;
             at = log.find("dropped: its client has gone", at + 1)) {
            ++count;
        }
        return count;
    };
    // Queued behind all of them, so it is answered once every abandoned one has had its turn.
    test_support::FakeHttpServer last_dms([](const test_support::FakeRequest&) {
        return test_support::FakeResponse{500, "", false};
    });
    // The worker drops the abandoned ones one by one: until it has made room the queue is still full, and
    // the service answers what it tells every client then, "try again later".
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    auto after = test_support::SendHttp(
        "127.0.0.1", port, {"POST", "/v1/platforms/generatePLC", {}, body(last_dms.BaseUrl())}, 60s);
    while (after && after->status == 503 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(20ms);
        after = test_support::SendHttp(
            "127.0.0.1", port, {"POST", "/v1/platforms/generatePLC", {}, body(last_dms.BaseUrl())}, 60s);
    }
    ASSERT_TRUE(after) << after.error().text;
    EXPECT_EQ(after->status, 400);
    EXPECT_FALSE(last_dms.Requests().empty());
    EXPECT_TRUE(later_dms.Requests().empty()) << "an abandoned generation reached the DMS";
    EXPECT_GE(dropped_all(), 8u);
}

}  // namespace
}  // namespace kodrun::e2e

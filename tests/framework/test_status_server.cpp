/*
 * Runs a status server on a background thread, subscribes 200 WebSocket clients to one table,
 * changes that table 50 times and checks that every client reads the 50 texts in order.
 * RunningStatusServer ties the server to a scope: the table is registered before Run starts, and
 * the destructor ends Run. The test waits for serving before it asks for the port, and for the
 * full subscriber count before the first change, so that no client can miss a row by subscribing
 * late. ReadRows then flattens each client's JSON batches into a list that can be compared.
 */
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/status_server.hpp"
#include "test_client.hpp"

namespace kodrun::framework {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// The status server's Run blocks like Listen; it runs on a thread of its own here.
class RunningStatusServer {
  public:
    explicit RunningStatusServer(const std::string& name) {
        auto config = test_support::LoopbackConfig(name);
        config.MaxConnectionsPerAddress = 1000;  // every client comes from loopback
        server_ = std::move(*StatusServer::NewServer(config));
        server_->RegisterStatus("generator", "Generator", {"Timestamp", "Message", "Error"}, false);
        thread_ = std::thread([this] { (void)server_->Run(); });
    }
    // Shutdown has to come before the join, because Run holds the thread until the server stops.
    ~RunningStatusServer() {
        server_->Server().Shutdown();
        thread_.join();
    }
    StatusServer& operator*() { return *server_; }
    StatusServer* operator->() { return server_.get(); }

  private:
    std::unique_ptr<StatusServer> server_;
    std::thread thread_;
};

// The "rows" contents of the next messages until `count` rows arrived (init events skipped).
std::vector<std::string> ReadRows(test_support::WsTestClient& client, size_t count) {
    std::vector<std::string> rows;
    while (rows.size() < count) {
        auto message = client.ReadMessage(20s);
        // A failed read ends the loop, so the caller gets a short list and its comparison fails
        // instead of waiting on.
        if (!message) break;
        auto batch = json::parse(*message);
        for (const auto& event : batch["events"]) {
            if (event["event"] == "rows") rows.push_back(event["rows"][0]["cells"][0]["content"]);
        }
    }
    return rows;
}

// A valid and distinct Sec-WebSocket-Key per client: 16 bytes in base64.
std::string ClientKey(size_t index) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Index 7 gives 1000000007; cutting the leading 1 keeps the zeros, and "client-" plus
    // 000000007 is 7 + 9 characters.
    std::string raw = "client-" + std::to_string(1000000000 + index).substr(1);  // 16 bytes
    std::string out;
    for (size_t i = 0; i < raw.size(); i += 3) {
        uint32_t chunk = static_cast<uint8_t>(raw[i]) << 16;
        if (i + 1 < raw.size()) chunk |= static_cast<uint32_t>(static_cast<uint8_t>(raw[i + 1])) << 8;
        if (i + 2 < raw.size()) chunk |= static_cast<uint8_t>(raw[i + 2]);
        out += alphabet[(chunk >> 18) & 63];
        out += alphabet[(chunk >> 12) & 63];
        // The sixteenth byte is alone in the last group, so both tests fail there and the key ends
        // in "==", 24 characters in all.
        out += i + 1 < raw.size() ? alphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < raw.size() ? alphabet[chunk & 63] : '=';
    }
    return out;
}

TEST(StatusServer, HundredsOfClientsOnOneTableGetEveryRowInOrder) {
    RunningStatusServer server("status-many");
    ASSERT_TRUE(server->Server().WaitServing(10s));
    const uint16_t port = server->Server().Port();

    constexpr size_t kClients = 200;
    std::vector<std::unique_ptr<test_support::WsTestClient>> clients;
    for (size_t i = 0; i < kClients; ++i) {
        test_support::WsOptions options;
        options.key = ClientKey(i);
        auto client = test_support::WsTestClient::Connect("127.0.0.1", port, "/v1/status", options);
        ASSERT_TRUE(client) << client.error().text;
        ASSERT_TRUE((*client)->SendText(R"({"command":"subscribe","statusId":"generator"})"));
        clients.push_back(std::move(*client));
    }
    // Gives up after roughly 20 s (4000 sleeps of 5 ms); the assertion below then reports how many
    // had subscribed.
    for (int wait = 0; wait < 4000 && server->Tables().CountSubscribers("generator") < kClients; ++wait) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(server->Tables().CountSubscribers("generator"), kClients);

    std::vector<std::string> expected;
    for (int i = 0; i < 50; ++i) expected.push_back("row " + std::to_string(i));
    for (const auto& text : expected) {
        server->ChangeRowValues("generator", "", {Cell{0, "string", "none", {Content{text, ""}}}});
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        // Before the rows a client sees the inits of those who subscribed after it; ReadRows skips them.
        EXPECT_EQ(ReadRows(*clients[i], expected.size()), expected) << "client " << i;
    }
}

}  // namespace
}  // namespace kodrun::framework

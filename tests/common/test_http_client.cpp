#include "common/http_client.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <asio.hpp>

#include <gtest/gtest.h>

#include "fake_http_server.hpp"

namespace kodrun {
namespace {

using namespace std::chrono_literals;
using test_support::FakeHttpServer;
using test_support::FakeRequest;
using test_support::FakeResponse;

uint16_t ClosedPort() {
    FakeHttpServer probe([](const FakeRequest&) { return FakeResponse{}; });
    return probe.Port();
}

TEST(HttpClient, PostSendsBodyAndOnlyTheGivenHeaders) {
    FakeHttpServer server([](const FakeRequest&) { return FakeResponse{201, R"({"ok":true})"}; });
    auto answer = HttpPost(server.BaseUrl() + "/login", R"({"a":1})", {{"Authorization", "tok"}}, 5s);
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(answer->Status, 201);
    EXPECT_EQ(answer->Body, R"({"ok":true})");

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const FakeRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/login");
    EXPECT_EQ(request.body, R"({"a":1})");
    EXPECT_EQ(request.Header("Authorization"), "tok");
    EXPECT_FALSE(request.Header("Content-Type").has_value());
    EXPECT_FALSE(request.Header("Expect").has_value());
}

// Bodies of several megabytes each way, the request in parts (an empty one among them).
TEST(HttpClient, LargeBodiesArriveWholeAndPartsAreSentInTheirOrder) {
    std::string answer_body;
    for (int i = 0; answer_body.size() < (size_t{3} << 20); ++i) answer_body += std::to_string(i) + ",";
    FakeHttpServer server([&](const FakeRequest&) { return FakeResponse{200, answer_body}; });
    std::vector<std::string> parts = {"{\"a\":[", std::string(size_t{2} << 20, 'x'), "", "\"y\"", "]}"};
    auto answer = HttpPost(server.BaseUrl() + "/big", parts, {{"Content-Type", "application/json"}}, 10s);
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(answer->Body, answer_body);

    const FakeRequest request = server.Requests().at(0);
    std::string sent;
    for (const std::string& part : parts) sent += part;
    EXPECT_EQ(request.body, sent);
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(sent.size()));
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    EXPECT_FALSE(request.Header("Expect").has_value());
}

// The answer handed over as it arrives, with its status; the sink's refusal abandons the exchange.
TEST(HttpClient, AStreamedAnswerArrivesInPartsWithItsStatus) {
    std::string answer_body;
    for (int i = 0; answer_body.size() < (size_t{3} << 20); ++i) answer_body += std::to_string(i) + ",";
    FakeHttpServer server([&](const FakeRequest& request) {
        return FakeResponse{request.target == "/missing" ? 404 : 200, answer_body};
    });
    const std::vector<std::string> parts = {"{\"a\":", std::string(size_t{1} << 20, '1'), "}"};
    for (const char* target : {"/big", "/missing"}) {
        std::string received;
        size_t calls = 0;
        long status = 0;
        const BodySink sink = [&](long answer_status, std::string_view part) {
            status = answer_status;
            received += part;
            ++calls;
            return true;
        };
        auto answer =
            HttpPost(server.BaseUrl() + target, std::vector<std::string>(parts), {}, 10s, nullptr, sink);
        ASSERT_TRUE(answer) << answer.error().text;
        EXPECT_EQ(answer->Status, status) << target;
        EXPECT_TRUE(answer->Body.empty()) << target;
        EXPECT_EQ(received, answer_body) << target;
        EXPECT_GT(calls, 1u) << target;
    }
    EXPECT_EQ(server.Requests().at(0).body, parts[0] + parts[1] + parts[2]);

    auto refused = HttpPost(server.BaseUrl() + "/big", std::vector<std::string>(parts), {}, 10s, nullptr,
                            [](long, std::string_view) { return false; });
    EXPECT_FALSE(refused);
}

TEST(HttpClient, AnyStatusIsAnAnswerNotAnError) {
    for (int status : {200, 204, 400, 500}) {
        FakeHttpServer server([status](const FakeRequest&) { return FakeResponse{status, "x"}; });
        auto answer = HttpGet(server.BaseUrl() + "/v", {{"Content-Type", "application/json"}}, 5s);
        ASSERT_TRUE(answer) << status << ": " << answer.error().text;
        EXPECT_EQ(answer->Status, status);
        EXPECT_EQ(server.Requests().at(0).method, "GET");
        EXPECT_EQ(server.Requests().at(0).Header("Content-Type"), "application/json");
    }
}

TEST(HttpClient, TransportFailureNamesMethodAndUrlButNoUserInformation) {
    uint16_t port = ClosedPort();
    auto answer = HttpPost("http://svc:hunter2@127.0.0.1:" + std::to_string(port) + "/login", "{}", {}, 5s);
    ASSERT_FALSE(answer);
    std::string prefix = "Post \"http://127.0.0.1:" + std::to_string(port) + "/login\": ";
    EXPECT_EQ(answer.error().text.rfind(prefix, 0), 0u) << answer.error().text;
    EXPECT_GT(answer.error().text.size(), prefix.size());
    EXPECT_EQ(answer.error().text.find("hunter2"), std::string::npos);
}

TEST(HttpClient, TimeLimitEndsASilentExchange) {
    FakeHttpServer server([](const FakeRequest&) { return FakeResponse{200, "", true}; });
    auto started = std::chrono::steady_clock::now();
    auto answer = HttpGet(server.BaseUrl() + "/slow", {}, 150ms);
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().text.find("timed out"), std::string::npos) << answer.error().text;
    EXPECT_GE(took, 150ms);
    EXPECT_LT(took, 5s);
}

// Callers tell a peer that is down from one that is too slow, and both from their own bad request.
TEST(HttpClient, FailuresCarryTheirKind) {
    FakeHttpServer silent([](const FakeRequest&) { return FakeResponse{200, "", true}; });
    auto timed_out = HttpGet(silent.BaseUrl() + "/slow", {}, 150ms);
    ASSERT_FALSE(timed_out);
    EXPECT_EQ(timed_out.error().kind, ErrorKind::Timeout) << timed_out.error().text;

    auto refused = HttpGet("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", {}, 5s);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::Remote) << refused.error().text;

    auto bad_header = HttpGet(silent.BaseUrl() + "/x", {{"A:B", "1"}}, 5s);
    ASSERT_FALSE(bad_header);
    EXPECT_EQ(bad_header.error().kind, ErrorKind::InvalidInput) << bad_header.error().text;
}

TEST(HttpClient, CancelAbandonsAnExchangeWithoutTimeLimit) {
    FakeHttpServer server([](const FakeRequest&) { return FakeResponse{200, "", true}; });
    std::atomic<bool> cancel{false};
    auto pending = std::async(std::launch::async, [&] {
        return HttpPost(server.BaseUrl() + "/slow", "{}", {}, kNoTimeLimit, &cancel);
    });
    ASSERT_TRUE(server.WaitForRequests(1, 10s));
    cancel = true;
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);
    auto answer = pending.get();
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().text.find("request cancelled"), std::string::npos) << answer.error().text;
}

// Accepts one connection, takes the request and then sends an answer's head and one body byte every
// `every`, for as long as the client stays.
class TricklingPeer {
  public:
    explicit TricklingPeer(std::chrono::milliseconds every)
        : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        thread_ = std::thread([this, every] {
            asio::error_code failed;
            asio::ip::tcp::socket socket(io_);
            acceptor_.accept(socket, failed);
            if (failed) return;
            char request[4096];
            socket.read_some(asio::buffer(request), failed);
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
            asio::write(socket, asio::buffer(head), failed);
            while (!failed && !stop_) {
                std::this_thread::sleep_for(every);
                asio::write(socket, asio::buffer("x", 1), failed);
            }
        });
    }
    ~TricklingPeer() {
        stop_ = true;
        asio::error_code ignored;
        acceptor_.close(ignored);
        thread_.join();
    }
    std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
    }

  private:
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Without a bound on the whole exchange, a peer that goes silent or trickles is still ended.
TEST(HttpClient, AStallingPeerIsEndedWithoutAWholeExchangeLimit) {
    HttpLimits limits;
    limits.Stall = 1s;
    {
        FakeHttpServer silent([](const FakeRequest&) { return FakeResponse{200, "", true}; });
        auto answer = HttpPost(silent.BaseUrl() + "/json_data", "{}", {}, limits);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().kind, ErrorKind::Timeout) << answer.error().text;
    }
    {
        TricklingPeer trickling(1500ms);
        auto answer = HttpPost(trickling.Url() + "/json_data", "{}", {}, limits);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().kind, ErrorKind::Timeout) << answer.error().text;
    }
    // The defaults every exchange gets.
    EXPECT_EQ(HttpLimits{}.Stall, 30s);
    EXPECT_EQ(HttpLimits(5s).Stall, 30s);
    EXPECT_EQ(HttpLimits(5s).Whole, 5s);
}

TEST(HttpClient, HeaderWithLineBreakIsRefusedBeforeSending) {
    FakeHttpServer server([](const FakeRequest&) { return FakeResponse{}; });
    auto answer = HttpPost(server.BaseUrl() + "/x", "{}", {{"Authorization", "a\r\nX-Evil: 1"}}, 5s);
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().text.find("invalid http header 'Authorization'"), std::string::npos);
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace kodrun

// What one client may hold, over loopback: its address's share of the connections, and the time it has to
// send a request head. A client at its limit must not keep others out, and a connection that never sends a
// whole head is closed.
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <gtest/gtest.h>

#include "framework/event_server.hpp"
#include "test_client.hpp"

namespace kodrun::framework {
namespace {

using namespace std::chrono_literals;
using test_support::BackgroundServer;
using test_support::LoopbackConfig;

// A TCP connection from a chosen loopback address that sends exactly what it is given.
class RawConnection {
  public:
    // Whether it connected from `source` (127.0.0.1 unless given).
    bool Open(uint16_t port, const std::string& source = "127.0.0.1") {
        std::error_code error;
        socket_.open(asio::ip::tcp::v4(), error);
        if (!error) socket_.bind({asio::ip::make_address(source), 0}, error);
        if (!error) socket_.connect({asio::ip::make_address("127.0.0.1"), port}, error);
        return !error;
    }
    bool Send(const std::string& bytes) {
        std::error_code error;
        asio::write(socket_, asio::buffer(bytes), error);
        return !error;
    }
    // What the server sends until it closes the connection; nothing when it does not close within the limit.
    std::optional<std::string> ReadUntilClosed(std::chrono::milliseconds limit = 10s) {
        std::string received;
        bool closed = false;
        std::function<void()> read_more = [&] {
            socket_.async_read_some(asio::buffer(buffer_), [&](const std::error_code& error, size_t length) {
                received.append(buffer_.data(), length);
                if (error) {
                    closed = true;
                    return;
                }
                read_more();
            });
        };
        read_more();
        io_.restart();
        io_.run_for(limit);
        if (!closed) {
            std::error_code ignored;
            socket_.cancel(ignored);
            io_.restart();
            io_.run_for(1s);
            return std::nullopt;
        }
        return received;
    }
    void Close() {
        std::error_code ignored;
        socket_.close(ignored);
    }

  private:
    asio::io_context io_;
    asio::ip::tcp::socket socket_{io_};
    std::array<char, 4096> buffer_{};
};

constexpr const char* kPing = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
constexpr const char* kPingAndClose = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

std::string StatusLine(const std::string& answer) {
    return answer.substr(0, answer.find("\r\n"));
}

TEST(ConnectionLimits, OneAddressAtItsLimitKeepsNoOtherClientOut) {
    auto config = LoopbackConfig("connections-per-address");
    config.MaxConnectionsPerAddress = 4;
    const std::string log_path = config.LogPath;
    auto server = EventServer::New(std::move(config));
    ASSERT_TRUE(server) << server.error().text;
    server->GET("/ping", [](Context& ctx) { ctx.String(200, "pong"); });
    server->WS("/ws", [](Context&, ClientContext&) {});
    BackgroundServer running(*server);
    ASSERT_TRUE(running.WaitServing());
    const uint16_t port = running.Port();

    RawConnection other_address;
    if (!other_address.Open(port, "127.0.0.2"))
        GTEST_SKIP() << "this system offers no second loopback address";
    other_address.Close();

    // HTTP connections and WebSockets count alike: two of each.
    std::vector<std::unique_ptr<test_support::WsTestClient>> sockets;
    for (int i = 0; i < 2; ++i) {
        auto ws = test_support::WsTestClient::Connect("127.0.0.1", port, "/ws");
        ASSERT_TRUE(ws) << ws.error().text;
        sockets.push_back(std::move(*ws));
    }
    RawConnection idle[2];
    for (auto& connection : idle) {
        ASSERT_TRUE(connection.Open(port));
        ASSERT_TRUE(connection.Send("GET /pi"));  // half a request line, as a slow or hostile client
    }

    RawConnection refused;
    ASSERT_TRUE(refused.Open(port));
    ASSERT_TRUE(refused.Send(kPingAndClose));
    const auto refusal = refused.ReadUntilClosed();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(StatusLine(*refusal), "HTTP/1.1 503 Service Unavailable");
    EXPECT_NE(refusal->find("your address holds 4 connections, as many as one client may"), std::string::npos)
        << *refusal;

    RawConnection elsewhere;
    ASSERT_TRUE(elsewhere.Open(port, "127.0.0.2"));
    ASSERT_TRUE(elsewhere.Send(kPingAndClose));
    const auto served = elsewhere.ReadUntilClosed();
    ASSERT_TRUE(served);
    EXPECT_EQ(StatusLine(*served), "HTTP/1.1 200 OK");

    // A WebSocket that ends gives its address a place again before its peer sees the close.
    ASSERT_TRUE(sockets.back()->SendClose(1000));
    EXPECT_TRUE(sockets.back()->WaitClosed());
    RawConnection again;
    ASSERT_TRUE(again.Open(port));
    ASSERT_TRUE(again.Send(kPingAndClose));
    const auto after = again.ReadUntilClosed();
    ASSERT_TRUE(after);
    EXPECT_EQ(StatusLine(*after), "HTTP/1.1 200 OK");

    const std::string log = test_support::ReadLogFile(log_path);
    EXPECT_TRUE(std::regex_search(
        log, std::regex(R"("level":"warn"[^{]*client [:f0-9.]*127\.0\.0\.1 holds 4 connections, its limit)")))
        << log;
}

// Idle and partial heads are closed after the head time; a request whose head came in time may take
// longer for its body, and one being handled may wait for its answer as long as it takes.
TEST(ConnectionLimits, ARequestHeadMustArriveInTime) {
    auto config = LoopbackConfig("request-head-timeout");
    config.RequestHeadTimeout = 300ms;
    auto server = EventServer::New(std::move(config));
    ASSERT_TRUE(server) << server.error().text;
    // Shared: the answering thread may outlive a test that failed early.
    auto answer_held = std::make_shared<test_support::Gate>();
    server->GET("/ping", [](Context& ctx) { ctx.String(200, "pong"); });
    server->POST("/echo", [](Context& ctx) { ctx.String(200, ctx.Body()); });
    server->GET("/held", [answer_held](Context& ctx) {
        std::thread([ctx, answer_held]() mutable {
            answer_held->Wait(30s);
            ctx.String(200, "at last");
        }).detach();
    });
    BackgroundServer running(*server);
    ASSERT_TRUE(running.WaitServing());
    const uint16_t port = running.Port();

    RawConnection idle, partial, kept_alive, slow_body, held;
    ASSERT_TRUE(idle.Open(port));
    ASSERT_TRUE(partial.Open(port));
    ASSERT_TRUE(partial.Send("GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    ASSERT_TRUE(kept_alive.Open(port));
    ASSERT_TRUE(kept_alive.Send(kPing));
    ASSERT_TRUE(slow_body.Open(port));
    ASSERT_TRUE(
        slow_body.Send("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                       "Content-Length: 4\r\n\r\nbo"));
    ASSERT_TRUE(held.Open(port));
    ASSERT_TRUE(held.Send("GET /held HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));

    for (auto* closed : {&idle, &partial}) {
        const auto received = closed->ReadUntilClosed();
        ASSERT_TRUE(received) << "a connection without a whole head stayed open";
        EXPECT_EQ(*received, "");
    }
    // An answered connection waits for its next head no longer than the first.
    const auto kept = kept_alive.ReadUntilClosed();
    ASSERT_TRUE(kept);
    EXPECT_EQ(StatusLine(*kept), "HTTP/1.1 200 OK");

    // Well past the head time (the server checks its limits about once a second): the slow body and the
    // held answer are still on.
    std::this_thread::sleep_for(2500ms);
    ASSERT_TRUE(slow_body.Send("dy"));
    const auto echoed = slow_body.ReadUntilClosed();
    ASSERT_TRUE(echoed);
    EXPECT_EQ(StatusLine(*echoed), "HTTP/1.1 200 OK");
    EXPECT_EQ(echoed->substr(echoed->size() - 4), "body");
    answer_held->Open();
    const auto answered = held.ReadUntilClosed();
    ASSERT_TRUE(answered);
    EXPECT_EQ(StatusLine(*answered), "HTTP/1.1 200 OK");
}

}  // namespace
}  // namespace kodrun::framework

// The cap on connections served at once, over loopback: HTTP connections and WebSockets count alike, one
// beyond the cap is answered 503 and closed, and the server takes connections again once some close.
#include <regex>
#include <thread>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/event_server.hpp"
#include "test_client.hpp"

namespace kodrun::framework {
namespace {

using namespace std::chrono_literals;
using test_support::BackgroundServer;
using test_support::LoopbackConfig;
using test_support::WsTestClient;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// An HTTP connection that stays open after its first answer, as a browser keeps one.
class KeptAliveConnection {
  public:
    // Whether the connection was made and its first request answered with 200 within 10 s.
    bool Open(uint16_t port) {
        std::error_code error;
        socket_.connect({asio::ip::make_address("127.0.0.1"), port}, error);
        if (error) return false;
        const std::string request = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        asio::write(socket_, asio::buffer(request), error);
        if (error) return false;
        bool answered = false;
        asio::async_read_until(socket_, head_, "\r\n\r\n",
                               [&](const std::error_code& read_error, size_t) { answered = !read_error; });
        io_.run_for(10s);
        const std::string head(asio::buffers_begin(head_.data()), asio::buffers_end(head_.data()));
        return answered && head.rfind("HTTP/1.1 200", 0) == 0;
    }
    void Close() {
        std::error_code ignored;
        socket_.close(ignored);
    }

  private:
    asio::io_context io_;
    asio::ip::tcp::socket socket_{io_};
    asio::streambuf head_;
};

TEST(ConnectionCap, ConnectionsBeyondTheCapAreAnswered503UntilSomeClose) {
    auto config = LoopbackConfig("connection-cap");
    config.MaxConnections = 3;
    const std::string log_path = config.LogPath;
    // A refused peer that neither reads nor closes; made before the server, it outlives it, so that the
    // server shuts down while that refusal still waits.
    asio::io_context silent_io;
    asio::ip::tcp::socket silent(silent_io);
    auto server = EventServer::New(std::move(config));
    ASSERT_TRUE(server) << server.error().text;
    server->GET("/ping", [](Context& ctx) { ctx.JSON(200, Res{{"ok", true}}); });
    server->WS("/ws", [](Context&, ClientContext&) {});
    BackgroundServer running(*server);
    ASSERT_TRUE(running.WaitServing());
    auto connect_ws = [&] { return WsTestClient::Connect("127.0.0.1", running.Port(), "/ws"); };

    auto first = connect_ws();
    ASSERT_TRUE(first) << first.error().text;
    auto second = connect_ws();
    ASSERT_TRUE(second) << second.error().text;
    KeptAliveConnection browser;
    ASSERT_TRUE(browser.Open(running.Port()));

    auto refused = test_support::HttpGet("127.0.0.1", running.Port(), "/ping");
    ASSERT_TRUE(refused) << refused.error().text;
    EXPECT_EQ(refused->status, 503);
    EXPECT_EQ(refused->Header("Connection"), "close");
    EXPECT_EQ(refused->body, "the server is at its limit of 3 connections; try again later\n");
    std::error_code silent_error;
    silent.connect({asio::ip::make_address("127.0.0.1"), running.Port()}, silent_error);
    ASSERT_FALSE(silent_error) << silent_error.message();
    auto refused_ws = connect_ws();
    ASSERT_FALSE(refused_ws);
    EXPECT_THAT(refused_ws.error().text, StartsWith("status 503"));

    // A WebSocket that ends frees its place before its peer sees the connection close.
    ASSERT_TRUE((*first)->SendClose(1000));
    EXPECT_TRUE((*first)->WaitClosed());
    auto after_ws_closed = test_support::HttpGet("127.0.0.1", running.Port(), "/ping");
    ASSERT_TRUE(after_ws_closed) << after_ws_closed.error().text;
    EXPECT_EQ(after_ws_closed->status, 200);

    // The server learns of a closed HTTP connection only after its peer has gone: no event to wait for,
    // so tries are bounded instead (each refused one is answered at once).
    browser.Close();
    bool accepted = false;
    for (int tries = 0; tries < 500 && !accepted; ++tries) {
        auto third = connect_ws();
        if (third) {
            accepted = true;
        } else {
            ASSERT_THAT(third.error().text, StartsWith("status 503"));
            std::this_thread::sleep_for(20ms);
        }
    }
    EXPECT_TRUE(accepted) << "the server never took a connection again";
    // std::regex: GoogleTest's own regular expressions on Windows know no bracket expressions.
    const std::string log = test_support::ReadLogFile(log_path);
    EXPECT_TRUE(std::regex_search(log, std::regex(R"("level":"warn"[^{]*connection limit of 3 reached)")))
        << log;
}

}  // namespace
}  // namespace kodrun::framework

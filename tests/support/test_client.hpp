#pragma once
// A loopback HTTP and WebSocket client for tests that talk to a running server. It speaks the wire formats
// itself (it shares no code with the server), and every wait is bounded by a limit.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "framework/config.hpp"
#include "framework/event_server.hpp"

namespace kodrun::test_support {

using namespace std::chrono_literals;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
    int status = 0;
    HeaderList headers;
    std::string body;
    // The first header of that name, compared without regard to case.
    std::optional<std::string> Header(std::string_view name) const;
};

struct HttpCall {
    std::string method = "GET";
    std::string target = "/";
    HeaderList headers;
    std::string body;
};

// One request on a connection of its own ("Connection: close"): the reply, or an error text.
Result<HttpReply> SendHttp(const std::string& host, uint16_t port, const HttpCall& call,
                           std::chrono::milliseconds limit = 10s);
Result<HttpReply> HttpGet(const std::string& host, uint16_t port, const std::string& target,
                          std::chrono::milliseconds limit = 10s);

namespace ws_opcode {
inline constexpr uint8_t kContinuation = 0x0;
inline constexpr uint8_t kText = 0x1;
inline constexpr uint8_t kBinary = 0x2;
inline constexpr uint8_t kClose = 0x8;
inline constexpr uint8_t kPing = 0x9;
inline constexpr uint8_t kPong = 0xA;
}  // namespace ws_opcode

struct WsFrame {
    uint8_t opcode = 0;
    bool fin = true;
    std::string payload;
    // For close frames: the code (1005 when the payload is empty) and the text.
    uint16_t CloseCode() const;
    std::string CloseText() const;
};

struct WsOptions {
    std::vector<std::string> protocols;  // sent as one Sec-WebSocket-Protocol header, joined by ", "
    std::optional<std::string> origin;
    HeaderList headers;
    std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
};

class WsTestClient {
  public:
    // Connects and upgrades. Fails when the server answers anything but 101; the error text then starts
    // with "status " and the status.
    static Result<std::unique_ptr<WsTestClient>> Connect(const std::string& host, uint16_t port,
                                                         const std::string& target,
                                                         const WsOptions& options = {},
                                                         std::chrono::milliseconds limit = 10s);
    ~WsTestClient();
    WsTestClient(const WsTestClient&) = delete;
    WsTestClient& operator=(const WsTestClient&) = delete;

    // The 101 answer.
    const HttpReply& Handshake() const;

    // Frames as a client sends them: masked.
    Result<void> SendFrame(uint8_t opcode, std::string_view payload, bool fin = true);
    Result<void> SendText(std::string_view text) { return SendFrame(ws_opcode::kText, text); }
    Result<void> SendPing(std::string_view payload = "") { return SendFrame(ws_opcode::kPing, payload); }
    Result<void> SendPong(std::string_view payload = "") { return SendFrame(ws_opcode::kPong, payload); }
    Result<void> SendClose(uint16_t code, std::string_view reason = "");
    // Bytes as they are, for malformed or partial frames.
    Result<void> SendRaw(std::string_view bytes);

    // The next frame from the server, control frames included.
    Result<WsFrame> ReadFrame(std::chrono::milliseconds limit = 10s);
    // The next text or binary message; pings are answered and pongs skipped on the way.
    Result<std::string> ReadMessage(std::chrono::milliseconds limit = 10s);
    // Whether the server closes the TCP connection within the limit; whatever arrives is dropped.
    bool WaitClosed(std::chrono::milliseconds limit = 10s);
    // Drops the TCP connection without a closing handshake.
    void Disconnect();

    struct Impl;
    explicit WsTestClient(std::unique_ptr<Impl> impl);

  private:
    std::unique_ptr<Impl> impl_;
};

// A one-time signal between test threads. Wait is bounded, so a test that fails early never hangs.
class Gate {
  public:
    void Open();
    // Whether the gate opened within the limit.
    bool Wait(std::chrono::milliseconds limit = 10s);

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// A configuration for a server on 127.0.0.1 with a port the system chooses, logging at debug level into a
// fresh file under the temporary folder (named after `name`).
framework::Config LoopbackConfig(const std::string& name);

// The text of a log file; empty when it does not exist.
std::string ReadLogFile(const std::string& path);

// Runs Listen of an event server on a thread of its own; the destructor shuts it down and joins.
class BackgroundServer {
  public:
    explicit BackgroundServer(framework::EventServer server);
    ~BackgroundServer();
    BackgroundServer(const BackgroundServer&) = delete;
    BackgroundServer& operator=(const BackgroundServer&) = delete;

    // Whether Listen serves within 10 s.
    bool WaitServing() const { return server_.WaitServing(10s); }
    uint16_t Port() const { return server_.Port(); }
    const framework::EventServer& Server() const { return server_; }
    // Shuts down and joins; what Listen returned.
    Result<void> Stop();

  private:
    framework::EventServer server_;
    Result<void> outcome_;
    std::thread thread_;
};

}  // namespace kodrun::test_support

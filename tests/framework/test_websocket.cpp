// WebSocket clients over loopback: the upgrade, messages to handlers and back, ping and pong, deadlines,
// the size limit, slow peers, and the bus events.
#include <algorithm>
#include <any>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

#include <restinio/utils/base64.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/event_emitter.hpp"
#include "framework/event_server.hpp"
#include "test_client.hpp"

namespace kodrun::framework {
namespace {

using namespace std::chrono_literals;
using test_support::BackgroundServer;
using test_support::LoopbackConfig;
using test_support::WsOptions;
using test_support::WsTestClient;
namespace opcode = test_support::ws_opcode;
using ::testing::HasSubstr;
using ::testing::Not;

// Records "connected <token>" and "disconnected <token>" from the bus.
class BusEvents {
  public:
    explicit BusEvents(std::shared_ptr<EventEmitter> bus) : bus_(std::move(bus)) {
        for (const std::string topic : {"connected", "disconnected"}) {
            stops_.push_back(bus_->Subscribe(topic, [this, topic](const std::any& value) {
                std::lock_guard lock(mutex_);
                entries_.push_back(topic + " " + std::any_cast<std::string>(value));
                changed_.notify_all();
            }));
            // Try-publish reaches waiting subscribers only: one delivered value shows this one waits.
            bus_->Publish(topic, std::string("probe"));
            EXPECT_TRUE(WaitFor(topic + " probe"));
        }
    }
    ~BusEvents() {
        for (const auto& stop : stops_) bus_->Unsubscribe(stop);
    }
    bool WaitFor(const std::string& entry) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(
            lock, 10s, [&] { return std::find(entries_.begin(), entries_.end(), entry) != entries_.end(); });
    }

  private:
    std::shared_ptr<EventEmitter> bus_;
    std::vector<StopSignal> stops_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
};

// Echoes every message, prefixed with its kind; remembers the last client it saw.
struct EchoRoute {
    std::mutex mutex;
    std::shared_ptr<Client> last_client;

    ClientHandlerFunc Handler() {
        return [this](Context&, ClientContext& message) {
            {
                std::lock_guard lock(mutex);
                last_client = message.Client;
            }
            if (message.Msg == "throw") throw std::runtime_error("handler broke");
            message.Client->Emit((message.Code == 2 ? "bytes:" : "text:") + message.Msg);
        };
    }
    std::shared_ptr<Client> LastClient() {
        std::lock_guard lock(mutex);
        return last_client;
    }
};

// A running server with one WebSocket route "/ws" that echoes.
class WebSocketTest : public ::testing::Test {
  protected:
    void Start(Config config) {
        log_path_ = config.LogPath;
        auto server = EventServer::New(std::move(config));
        ASSERT_TRUE(server) << server.error().text;
        server->WS("/ws", echo_.Handler());
        events_ = std::make_unique<BusEvents>(server->Bus());
        running_ = std::make_unique<BackgroundServer>(*server);
        ASSERT_TRUE(running_->WaitServing());
    }
    void Start() { Start(LoopbackConfig("websocket")); }

    // Every connection gets a key of its own, so that its bus events can be told apart.
    std::unique_ptr<WsTestClient> Connect(WsOptions options = {}) {
        std::string key(16, 'k');
        ++connections_;
        key[0] = static_cast<char>(connections_ & 0xFF);
        key[1] = static_cast<char>(connections_ >> 8);
        options.key = restinio::utils::base64::encode(key);
        last_key_ = options.key;
        auto client = WsTestClient::Connect("127.0.0.1", running_->Port(), "/ws", options);
        EXPECT_TRUE(client) << client.error().text;
        return client ? std::move(*client) : nullptr;
    }
    // Waits until the last connected client's "disconnected" was published; its log lines precede it.
    bool WaitDisconnected() { return events_->WaitFor("disconnected " + last_key_); }
    std::string Log() const { return test_support::ReadLogFile(log_path_); }

    EchoRoute echo_;
    std::string log_path_;
    int connections_ = 0;
    std::string last_key_;
    std::unique_ptr<BusEvents> events_;
    std::unique_ptr<BackgroundServer> running_;
};

TEST_F(WebSocketTest, UpgradeAnswersWithAcceptKeyAndEchoesSubProtocols) {
    Start();
    auto plain = WsTestClient::Connect("127.0.0.1", running_->Port(), "/ws");  // the key of RFC 6455
    ASSERT_TRUE(plain) << plain.error().text;
    EXPECT_EQ((*plain)->Handshake().Header("Sec-WebSocket-Accept"), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    EXPECT_FALSE((*plain)->Handshake().Header("Sec-Websocket-Protocol"));

    WsOptions options;
    options.protocols = {"a", "b"};
    auto with_protocols = Connect(options);
    ASSERT_TRUE(with_protocols);
    EXPECT_EQ(with_protocols->Handshake().Header("Sec-Websocket-Protocol"), "a,b");
}

TEST_F(WebSocketTest, PlainGetIsRefusedAndTheServerGoesOn) {
    Start();
    auto reply = test_support::HttpGet("127.0.0.1", running_->Port(), "/ws");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 400);
    EXPECT_THAT(Log(), HasSubstr("websocket upgrade refused"));
    EXPECT_TRUE(Connect()) << "the server still upgrades proper requests";
}

TEST_F(WebSocketTest, OriginCheckDecidesTheUpgrade) {
    auto config = LoopbackConfig("websocket-origin");
    config.SocketCheckOrigin = [](const UpgradeRequest& upgrade) {
        return upgrade.origin == "http://panel.test";
    };
    Start(config);
    WsOptions options;
    options.origin = "http://panel.test";
    EXPECT_TRUE(Connect(options));
    options.origin = "http://elsewhere.test";
    auto refused = WsTestClient::Connect("127.0.0.1", running_->Port(), "/ws", options);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "status 403");
}

TEST_F(WebSocketTest, MessagesReachTheHandlersInOrderAndPongsEchoThePing) {
    Start();
    auto client = Connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->SendText("one"));
    ASSERT_TRUE(client->SendFrame(opcode::kBinary, std::string("\x00\x01", 2)));
    // A message in fragments, with a ping between them.
    ASSERT_TRUE(client->SendFrame(opcode::kText, "Hel", false));
    ASSERT_TRUE(client->SendPing("hello"));
    ASSERT_TRUE(client->SendFrame(opcode::kContinuation, "lo", true));

    EXPECT_EQ(client->ReadMessage().value_or(""), "text:one");
    EXPECT_EQ(client->ReadMessage().value_or(""), std::string("bytes:\x00\x01", 8));
    auto pong = client->ReadFrame();
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->opcode, opcode::kPong);
    EXPECT_EQ(pong->payload, "hello");
    EXPECT_EQ(client->ReadMessage().value_or(""), "text:Hello");

    // Keepalive clients match the pong to their ping by its payload: any bytes, up to the 125 allowed.
    for (const std::string& payload :
         {std::string(), std::string("\x00\xff\r\n", 4), std::string(125, 'k')}) {
        SCOPED_TRACE(payload.size());
        ASSERT_TRUE(client->SendPing(payload));
        auto echoed = client->ReadFrame();
        ASSERT_TRUE(echoed);
        EXPECT_EQ(echoed->opcode, opcode::kPong);
        EXPECT_EQ(echoed->payload, payload);
    }
}

TEST_F(WebSocketTest, OversizedMessagesCloseWith1009) {
    auto config = LoopbackConfig("websocket-size");
    config.MaxMessageBytes = 64 * 1024;
    Start(config);
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, bool>> fragments;  // payload, fin
    };
    const std::vector<Case> cases = {
        {"one frame over", {{std::string(64 * 1024 + 1, 'a'), true}}},
        {"fragments over", {{std::string(40 * 1024, 'a'), false}, {std::string(40 * 1024, 'b'), true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = Connect();
        ASSERT_TRUE(client);
        bool first = true;
        for (const auto& [payload, fin] : c.fragments) {
            (void)client->SendFrame(first ? opcode::kText : opcode::kContinuation, payload, fin);
            first = false;
        }
        auto close = client->ReadFrame();
        ASSERT_TRUE(close) << close.error().text;
        EXPECT_EQ(close->opcode, opcode::kClose);
        EXPECT_EQ(close->CloseCode(), 1009);
        EXPECT_TRUE(client->WaitClosed()) << "the server ends its side";
        client->Disconnect();
        EXPECT_TRUE(WaitDisconnected());
    }
    auto at_limit = Connect();
    ASSERT_TRUE(at_limit);
    ASSERT_TRUE(at_limit->SendText(std::string(64 * 1024 - 5, 'c')));
    EXPECT_EQ(at_limit->ReadMessage().value_or("").size(), 64 * 1024);
    EXPECT_THAT(Log(), HasSubstr("code 1009"));
}

// Peak resident memory of this process in KiB, from the kernel's accounting; nullopt where unavailable.
std::optional<long> PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return std::nullopt;
}

TEST_F(WebSocketTest, AnnouncedHugeFrameDoesNotGrowMemory) {
#if defined(KODRUNX_SANITIZE_ADDRESS) || defined(KODRUNX_SANITIZE_THREAD)
    GTEST_SKIP() << "the sanitizer's shadow memory and quarantine swamp the peak resident size";
#endif
    Start();  // the default limit of 1 MiB
    auto client = Connect();
    ASSERT_TRUE(client);
    const std::string garbage(64 * 1024, 'g');
    const auto before = PeakResidentKiB();
    if (!before) GTEST_SKIP() << "no /proc/self/status here";

    // A text frame whose header claims 1 GiB, then 8 MiB of its payload.
    std::string header = {static_cast<char>(0x81), static_cast<char>(0x80 | 127), 0, 0, 0, 0, 0x40, 0, 0, 0};
    header += std::string("\x11\x22\x33\x44", 4);
    ASSERT_TRUE(client->SendRaw(header));
    auto close = client->ReadFrame();
    ASSERT_TRUE(close) << close.error().text;
    EXPECT_EQ(close->opcode, opcode::kClose);
    EXPECT_EQ(close->CloseCode(), 1009);
    for (int i = 0; i < 128; ++i) {
        if (!client->SendRaw(garbage)) break;  // the server may already have closed
    }
    EXPECT_TRUE(client->WaitClosed());
    const auto after = PeakResidentKiB();
    ASSERT_TRUE(after);
    EXPECT_LT(*after - *before, 8 * 1024) << "peak memory grew by " << (*after - *before) << " KiB";
}

TEST_F(WebSocketTest, PeerCloseCodesAndHandlerFailures) {
    Start();
    struct Case {
        uint16_t code;
        bool logged;
    };
    for (const auto& c : {Case{1000, false}, Case{1001, true}, Case{4000, true}}) {
        SCOPED_TRACE(c.code);
        auto client = Connect();
        ASSERT_TRUE(client);
        ASSERT_TRUE(client->SendClose(c.code, "bye"));
        auto answer = client->ReadFrame();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->opcode, opcode::kClose);
        EXPECT_EQ(answer->CloseCode(), c.code) << "the close is echoed";
        EXPECT_TRUE(client->WaitClosed());
        EXPECT_TRUE(WaitDisconnected());
    }
    const auto log = Log();
    EXPECT_THAT(log, Not(HasSubstr("code 1000")));
    EXPECT_THAT(log, HasSubstr("code 1001, reason 'bye'"));
    EXPECT_THAT(log, HasSubstr("code 4000, reason 'bye'"));

    auto client = Connect();
    ASSERT_TRUE(client);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(client->SendText("throw"));
    auto close = client->ReadFrame();
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->CloseCode(), 1011);
}

TEST_F(WebSocketTest, DeadlinesDropSilentPeersAndKeepAnsweringOnes) {
    auto config = LoopbackConfig("websocket-deadlines");
    config.ReadDeadline = 1s;
    config.PingPeriod = 50ms;
    Start(config);

    auto silent = Connect();
    ASSERT_TRUE(silent);
    auto answering = Connect();
    ASSERT_TRUE(answering);

    // Forty pings take over twice the read deadline; each pong keeps the client in.
    for (int pings = 0; pings < 40;) {
        auto frame = answering->ReadFrame();
        ASSERT_TRUE(frame) << frame.error().text;
        ASSERT_EQ(frame->opcode, opcode::kPing);
        EXPECT_EQ(frame->payload, "");
        ASSERT_TRUE(answering->SendPong());
        ++pings;
    }
    ASSERT_TRUE(answering->SendText("still here"));
    EXPECT_EQ(answering->ReadMessage().value_or(""), "text:still here");
    EXPECT_TRUE(silent->WaitClosed()) << "a peer that never answers pings is dropped";
}

TEST_F(WebSocketTest, SlowPeerNeverBlocksTheSenderAndIsClosed) {
    auto config = LoopbackConfig("websocket-slow");
    config.MaxSendQueueBytes = 64 * 1024;
    Start(config);
    auto client = Connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->SendText("hi"));
    ASSERT_EQ(client->ReadMessage().value_or(""), "text:hi");
    auto server_side = echo_.LastClient();
    ASSERT_TRUE(server_side);

    // The peer reads nothing more; the kernel buffers fill, then the queue, and the client is closed.
    const std::string chunk(256 * 1024, 'x');
    int sent = 0;
    while (sent < 10000 && server_side->Emit(chunk)) ++sent;
    EXPECT_LT(sent, 10000);
    EXPECT_TRUE(server_side->Ended());
    EXPECT_FALSE(server_side->Emit("dropped")) << "a send to an ended client returns at once";
}

TEST_F(WebSocketTest, PeerThatStopsReadingIsDroppedAtTheWriteDeadline) {
    auto config = LoopbackConfig("websocket-write-deadline");
    config.WriteDeadline = 200ms;
    config.MaxSendQueueBytes = 256 * 1024 * 1024;
    Start(config);
    auto client = Connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->SendText("hi"));
    ASSERT_EQ(client->ReadMessage().value_or(""), "text:hi");
    auto server_side = echo_.LastClient();
    ASSERT_TRUE(server_side);

    // More than the socket buffers hold, far less than the queue limit: only the deadline can end it.
    const std::string chunk(256 * 1024, 'x');
    for (int i = 0; i < 256 && server_side->Emit(chunk); ++i) {
    }
    EXPECT_TRUE(WaitDisconnected());
    EXPECT_TRUE(server_side->Ended());
}

// The deadline is each write's own, however long the connection has been writing: a peer that reads along
// for longer than the deadline stays, and one that stops reading afterwards is still dropped.
TEST_F(WebSocketTest, WriteDeadlineCountsFromEachWriteAcrossALongExchange) {
    auto config = LoopbackConfig("websocket-long-exchange");
    config.WriteDeadline = 500ms;
    config.MaxSendQueueBytes = 256 * 1024 * 1024;
    Start(config);
    auto client = Connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->SendText("hi"));
    ASSERT_EQ(client->ReadMessage().value_or(""), "text:hi");
    auto server_side = echo_.LastClient();
    ASSERT_TRUE(server_side);

    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(server_side->Emit("tick " + std::to_string(i)));
        ASSERT_EQ(client->ReadMessage().value_or(""), "tick " + std::to_string(i));
        std::this_thread::sleep_for(40ms);  // lets time pass beyond the deadline between writes
    }
    EXPECT_FALSE(server_side->Ended()) << "a peer that reads every message was dropped";

    const std::string chunk(256 * 1024, 'x');
    for (int i = 0; i < 256 && server_side->Emit(chunk); ++i) {
    }
    EXPECT_TRUE(WaitDisconnected());
    EXPECT_TRUE(server_side->Ended());
}

// Each stalled peer stays far below its own limit; together with the others it passes the server's, so the
// one furthest behind goes and the reader, which takes every message before the next goes out, stays.
// Two rounds and the long run of the reader afterwards show that the bytes of written messages and of
// dropped clients are given back: a share left held would soon crowd the reader out.
TEST_F(WebSocketTest, AllClientsTogetherStayWithinTheTotalByDroppingTheOneFurthestBehind) {
    auto config = LoopbackConfig("websocket-total");
    config.MaxSendQueueBytes = 1024 * 1024 * 1024;
    config.MaxTotalSendQueueBytes = 1024 * 1024;
    config.WriteDeadline = 60s;  // only the total may end the stalled peers
    Start(config);
    auto reader = Connect();
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->SendText("hi"));
    ASSERT_EQ(reader->ReadMessage().value_or(""), "text:hi");
    const auto reader_side = echo_.LastClient();
    ASSERT_TRUE(reader_side);

    const std::string chunk(60 * 1024, 'x');
    auto pass_to_reader = [&] {
        ASSERT_TRUE(reader_side->Emit(chunk)) << "the reader was dropped";
        ASSERT_EQ(reader->ReadMessage().value_or("").size(), chunk.size());
    };
    for (int round = 0; round < 2; ++round) {
        auto stalled = Connect();
        ASSERT_TRUE(stalled);
        ASSERT_TRUE(stalled->SendText("hi"));
        ASSERT_EQ(stalled->ReadMessage().value_or(""), "text:hi");
        const auto stalled_side = echo_.LastClient();
        ASSERT_TRUE(stalled_side);

        // The stalled peer reads nothing now: the kernel buffers fill (a few MiB), then the queue.
        for (int sent = 0; sent < 1000 && !stalled_side->Ended(); ++sent) {
            stalled_side->Emit(chunk);
            pass_to_reader();
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(stalled_side->Ended()) << "the stalled client was not dropped within 60 MB";

        // Reading again, it gets what was on its way, then the close.
        std::optional<uint16_t> close_code;
        for (int frames = 0; frames < 2000 && !close_code; ++frames) {
            auto frame = stalled->ReadFrame();
            ASSERT_TRUE(frame) << frame.error().text;
            if (frame->opcode == opcode::kClose) close_code = frame->CloseCode();
        }
        EXPECT_EQ(close_code, 1013);
        ASSERT_TRUE(stalled->SendClose(1013));
        EXPECT_TRUE(WaitDisconnected());
    }
    for (int i = 0; i < 64; ++i) {
        pass_to_reader();
        if (HasFatalFailure()) return;
    }
    // std::regex: GoogleTest's own regular expressions on Windows know no bracket expressions.
    const std::string log = Log();
    EXPECT_TRUE(std::regex_search(
        log,
        std::regex(
            R"("level":"warn"[^{]*from 127\.0\.0\.1:[0-9]+ dropped: code 1013, server send queues full)")))
        << log;
}

TEST_F(WebSocketTest, ManyClientsAreServedAtOnce) {
    auto config = LoopbackConfig("websocket-many");
    config.MaxConnectionsPerAddress = 1000;  // every client comes from loopback
    Start(config);
    std::vector<std::unique_ptr<WsTestClient>> clients;
    for (int i = 0; i < 200; ++i) {
        clients.push_back(Connect());
        ASSERT_TRUE(clients.back());
    }
    for (size_t i = 0; i < clients.size(); ++i) ASSERT_TRUE(clients[i]->SendText(std::to_string(i)));
    for (size_t i = 0; i < clients.size(); ++i)
        EXPECT_EQ(clients[i]->ReadMessage().value_or(""), "text:" + std::to_string(i));
}

TEST_F(WebSocketTest, ConnectedAndDisconnectedCarryTheToken) {
    Start();
    auto client = Connect();
    ASSERT_TRUE(client);
    EXPECT_TRUE(events_->WaitFor("connected " + last_key_));
    ASSERT_TRUE(client->SendClose(1000));
    EXPECT_TRUE(client->WaitClosed());
    EXPECT_TRUE(WaitDisconnected());

    auto dropped = Connect();
    ASSERT_TRUE(dropped);
    EXPECT_TRUE(events_->WaitFor("connected " + last_key_));
    dropped->Disconnect();  // no closing handshake
    EXPECT_TRUE(WaitDisconnected());
}

TEST_F(WebSocketTest, ShutdownClosesClientsAsGoingAway) {
    Start();
    auto client = Connect();
    ASSERT_TRUE(client);
    std::thread stopper([&] { EXPECT_TRUE(running_->Stop()); });
    auto close = client->ReadFrame();
    ASSERT_TRUE(close) << close.error().text;
    EXPECT_EQ(close->opcode, opcode::kClose);
    EXPECT_EQ(close->CloseCode(), 1001);
    ASSERT_TRUE(client->SendClose(1001));
    EXPECT_TRUE(client->WaitClosed()) << "with both closes sent the server ends the connection";
    stopper.join();
}

}  // namespace
}  // namespace kodrun::framework

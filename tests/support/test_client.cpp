/*
 * Talks to a server under test through a real TCP socket, building HTTP requests and WebSocket
 * frames as bytes and taking the answers apart again. Every exchange goes through a Wire, which
 * bounds each socket operation by a deadline and collects what arrives in an inbox. The parsing
 * steps share that inbox: each removes what it has used, and surplus bytes wait for the next step.
 * A WebSocket client exists only after a successful handshake, and frames follow on the same
 * connection. The rest runs a server on its own thread, gives it a log file and lets tests wait
 * for events.
 */
#include "test_client.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <unistd.h>

#include <fmt/format.h>
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

namespace kodrun::test_support {

namespace {

using Clock = std::chrono::steady_clock;

// Compares header names without regard to case. Texts of different length are unequal because both
// ends are passed to std::equal. The casts matter: std::tolower is undefined for negative char
// values.
bool SameText(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // A carriage return is removed at the end only. Text made up of blanks ends as an empty
    // string.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

// A socket whose every operation is bounded: the operation runs on a private io_context for at most the
// time left, and is cancelled when that passes.
class Wire {
  public:
    Wire() : socket_(io_) {}

    // Takes numeric addresses and "localhost", which is mapped to the IPv4 loopback address. No
    // name is looked up, so any other host name fails as a bad host.
    Result<void> Connect(const std::string& host, uint16_t port, Clock::time_point deadline) {
        std::error_code error;
        const auto address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, error);
        if (error) return fail(ErrorKind::InvalidInput, "bad host '{}': {}", host, error.message());
        const asio::ip::tcp::endpoint endpoint(address, port);
        return Run(deadline, [&](auto done) {
            socket_.async_connect(endpoint, [done](std::error_code e) { done(e); });
        });
    }

    // Sends all bytes or fails. The buffer only points at the caller's bytes, which works because
    // Run does not return before the operation has ended.
    Result<void> Write(std::string_view bytes, Clock::time_point deadline) {
        return Run(deadline, [&](auto done) {
            asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()),
                              [done](std::error_code e, size_t) { done(e); });
        });
    }

    // Appends what arrives to the inbox; an error at end of stream too.
    Result<void> ReadSome(Clock::time_point deadline) {
        char chunk[16384];
        // Stays 0 if nothing arrives, so the append below adds nothing after an error.
        size_t got = 0;
        auto result = Run(deadline, [&](auto done) {
            socket_.async_read_some(asio::buffer(chunk), [&got, done](std::error_code e, size_t n) {
                got = n;
                done(e);
            });
        });
        // Appends before the result is looked at, so bytes that came together with an error are
        // kept.
        inbox.append(chunk, got);
        return result;
    }

    // Reads until the inbox holds at least `size` bytes.
    Result<void> Fill(size_t size, Clock::time_point deadline) {
        // Returns at once, without touching the socket, if enough is already there. A read may
        // bring more than asked for; the surplus stays in the inbox.
        while (inbox.size() < size) {
            if (auto read = ReadSome(deadline); !read) return read;
        }
        return {};
    }

    // Errors are ignored, so closing again, as the destructor does after Disconnect, has no
    // effect.
    void Close() {
        std::error_code ignored;
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    // Bytes received but not yet used. Whoever parses them also erases them.
    std::string inbox;

  private:
    // Starts one asynchronous operation and runs the io_context until it has finished or the
    // deadline has passed. The outcome stays empty until the handler has been called, which tells
    // a timeout from an error.
    template <typename Start>
    Result<void> Run(Clock::time_point deadline, Start start) {
        std::optional<std::error_code> outcome;
        // The context stops when it runs out of work, and without a restart the next run would
        // return immediately.
        io_.restart();
        start([&outcome](std::error_code error) { outcome = error; });
        // A deadline that has already passed becomes zero instead of a negative duration.
        const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
        io_.run_for(left);
        if (!outcome) {
            // The cancelled handler still has to run. It refers to the outcome here and to buffers
            // of the caller, so the context is run until it is done before any of these go out of
            // scope.
            std::error_code ignored;
            socket_.cancel(ignored);
            io_.restart();
            io_.run();
            // WaitClosed compares this exact text to tell a timeout from a closed connection.
            return fail(ErrorKind::InvalidInput, "timed out");
        }
        if (*outcome) return fail(ErrorKind::InvalidInput, "{}", outcome->message());
        return {};
    }

    // Declared before the socket, which is constructed from it and must be destroyed first.
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
};

// Reads the status line and headers; the inbox keeps what follows them.
Result<HttpReply> ReadReplyHead(Wire& wire, Clock::time_point deadline) {
    size_t end = 0;
    // Searches the whole inbox after each read, so an empty line split over two reads is still
    // found.
    while ((end = wire.inbox.find("\r\n\r\n")) == std::string::npos) {
        if (auto read = wire.ReadSome(deadline); !read)
            return fail(ErrorKind::InvalidInput, "no complete answer: {}", read.error().text);
    }
    const std::string head = wire.inbox.substr(0, end);
    // The 4 are the two line ends that close the head. What stays is the start of the body or the
    // first WebSocket frame.
    wire.inbox.erase(0, end + 4);
    HttpReply reply;
    size_t line_end = head.find("\r\n");
    const std::string status_line = head.substr(0, line_end);
    // "HTTP/1.1 200" has 12 characters, so the three digits from position 9 are certain to exist
    // below.
    if (status_line.size() < 12 || !status_line.starts_with("HTTP/1."))
        return fail(ErrorKind::InvalidInput, "bad status line '{}'", status_line);
    reply.status = std::stoi(status_line.substr(9, 3));
    // Each round starts after the previous line end. The last header has none, since the head was
    // cut before it; the search then gives npos and the loop ends.
    while (line_end != std::string::npos) {
        const size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        const std::string line =
            head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
        // Splits at the first colon only, so a value such as "localhost:80" stays whole. Lines
        // without a colon are skipped.
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            reply.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    return reply;
}

std::string RequestText(const HttpCall& call, const std::string& host, uint16_t port, bool close) {
    std::string text = fmt::format("{} {} HTTP/1.1\r\nHost: {}:{}\r\n", call.method, call.target, host, port);
    bool chunked = false;
    for (const auto& [name, value] : call.headers) {
        text += fmt::format("{}: {}\r\n", name, value);
        // A caller who sets this header must pass a body that is already in chunks, as it is sent
        // unchanged. The name has to be spelled exactly like this.
        chunked = chunked || name == "Transfer-Encoding";
    }
    if (close) text += "Connection: close\r\n";
    // POST and PUT state a length of 0 even without a body, while a GET without one sends no
    // length.
    if (!chunked && (!call.body.empty() || call.method == "POST" || call.method == "PUT")) {
        text += fmt::format("Content-Length: {}\r\n", call.body.size());
    }
    text += "\r\n";
    text += call.body;
    return text;
}

// A simple generator with a fixed start, so the masks follow the same sequence in every run. The
// unsigned arithmetic wraps around by definition.
uint32_t NextMask() {
    static uint32_t state = 0x9E3779B9u;
    state = state * 1664525u + 1013904223u;
    return state;
}

}  // namespace

std::optional<std::string> HttpReply::Header(std::string_view name) const {
    // Returns the first match if a header occurs more than once.
    for (const auto& [key, value] : headers) {
        if (SameText(key, name)) return value;
    }
    return std::nullopt;
}

Result<HttpReply> SendHttp(const std::string& host, uint16_t port, const HttpCall& call,
                           std::chrono::milliseconds limit) {
    // One deadline for connecting, sending and reading together, not one for each.
    const auto deadline = Clock::now() + limit;
    Wire wire;
    if (auto connected = wire.Connect(host, port, deadline); !connected) return fail(connected.error());
    // Asks the server to close afterwards, which is what ends a body sent without a length.
    if (auto sent = wire.Write(RequestText(call, host, port, true), deadline); !sent)
        return fail(sent.error());
    auto reply = ReadReplyHead(wire, deadline);
    if (!reply) return reply;
    if (const auto length = reply->Header("Content-Length")) {
        const size_t size = std::stoul(*length);
        if (auto filled = wire.Fill(size, deadline); !filled)
            return fail(ErrorKind::InvalidInput, "short body: {}", filled.error().text);
        reply->body = wire.inbox.substr(0, size);
    } else if (call.method != "HEAD" && reply->status != 204 && reply->status != 304) {
        // Reads until the first error, which may be the end of the stream or the deadline; either
        // way the bytes received so far become the body. Chunk sizes are not removed from it.
        while (wire.ReadSome(deadline)) {
        }
        reply->body = wire.inbox;
    }
    return reply;
}

Result<HttpReply> HttpGet(const std::string& host, uint16_t port, const std::string& target,
                          std::chrono::milliseconds limit) {
    HttpCall call;
    call.target = target;
    return SendHttp(host, port, call, limit);
}

uint16_t WsFrame::CloseCode() const {
    // 1005 is the code the WebSocket standard reserves for a close frame that carries none.
    if (payload.size() < 2) return 1005;
    // The high byte comes first: 0x03 0xE8 gives 1000. Without the casts a byte of 0x80 or more
    // would be negative and spoil the result.
    return static_cast<uint16_t>((static_cast<uint8_t>(payload[0]) << 8) | static_cast<uint8_t>(payload[1]));
}

std::string WsFrame::CloseText() const {
    // The text follows the two bytes of the code, so a payload of exactly two bytes has none.
    return payload.size() > 2 ? payload.substr(2) : std::string();
}

// The inbox of the wire may already hold frames that arrived together with the handshake reply;
// ReadFrame finds them there.
struct WsTestClient::Impl {
    Wire wire;
    HttpReply handshake;
};

WsTestClient::WsTestClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WsTestClient::~WsTestClient() {
    impl_->wire.Close();
}

Result<std::unique_ptr<WsTestClient>> WsTestClient::Connect(const std::string& host, uint16_t port,
                                                            const std::string& target,
                                                            const WsOptions& options,
                                                            std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    auto impl = std::make_unique<Impl>();
    if (auto connected = impl->wire.Connect(host, port, deadline); !connected) return fail(connected.error());
    HttpCall call;
    call.target = target;
    call.headers = {{"Upgrade", "websocket"},
                    {"Connection", "Upgrade"},
                    {"Sec-WebSocket-Version", "13"},
                    {"Sec-WebSocket-Key", options.key}};
    if (!options.protocols.empty()) {
        std::string joined;
        // Gives one header such as "a, b", in the caller's order of preference.
        for (const auto& protocol : options.protocols) joined += (joined.empty() ? "" : ", ") + protocol;
        call.headers.emplace_back("Sec-WebSocket-Protocol", joined);
    }
    if (options.origin) call.headers.emplace_back("Origin", *options.origin);
    // Added last and without replacing anything, so a header that is already set above would be
    // sent twice.
    call.headers.insert(call.headers.end(), options.headers.begin(), options.headers.end());
    // Does not ask for a close: the Connection header already says Upgrade and the connection has
    // to stay open.
    if (auto sent = impl->wire.Write(RequestText(call, host, port, false), deadline); !sent)
        return fail(sent.error());
    auto reply = ReadReplyHead(impl->wire, deadline);
    if (!reply) return fail(reply.error());
    // Any other status means no WebSocket, and its number is in the error text for the test to
    // check.
    if (reply->status != 101) return fail(ErrorKind::InvalidInput, "status {}", reply->status);
    impl->handshake = std::move(*reply);
    return std::make_unique<WsTestClient>(std::move(impl));
}

const HttpReply& WsTestClient::Handshake() const {
    return impl_->handshake;
}

// Builds one masked frame. Neither the opcode nor the fin flag is checked, so a frame that breaks
// the protocol can be sent too.
Result<void> WsTestClient::SendFrame(uint8_t opcode, std::string_view payload, bool fin) {
    std::string frame;
    frame.push_back(static_cast<char>((fin ? 0x80 : 0x00) | opcode));
    const uint64_t size = payload.size();
    // Up to 125 bytes the length fits in the second byte. 0x80 marks the frame as masked, which
    // the standard demands from a client.
    if (size < 126) {
        frame.push_back(static_cast<char>(0x80 | size));
    } else if (size <= 0xFFFF) {
        // 126 announces a length in two bytes, high byte first: 300 is sent as 0x01 0x2C. The
        // branch below uses 127 and eight bytes.
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>(size >> 8));
        frame.push_back(static_cast<char>(size & 0xFF));
    } else {
        frame.push_back(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(static_cast<char>((size >> shift) & 0xFF));
    }
    const uint32_t mask = NextMask();
    const char key[4] = {static_cast<char>(mask >> 24), static_cast<char>(mask >> 16),
                         static_cast<char>(mask >> 8), static_cast<char>(mask)};
    frame.append(key, 4);
    // The key repeats every four bytes, and applying it again restores the payload.
    for (size_t i = 0; i < payload.size(); ++i) frame.push_back(static_cast<char>(payload[i] ^ key[i % 4]));
    return SendRaw(frame);
}

// Only sends the close frame. The socket stays open, so the server's answer can still be read.
Result<void> WsTestClient::SendClose(uint16_t code, std::string_view reason) {
    std::string payload;
    payload.push_back(static_cast<char>(code >> 8));
    payload.push_back(static_cast<char>(code & 0xFF));
    payload.append(reason);
    return SendFrame(ws_opcode::kClose, payload);
}

// Sends the bytes without framing or mask and gives up after ten seconds.
Result<void> WsTestClient::SendRaw(std::string_view bytes) {
    return impl_->wire.Write(bytes, Clock::now() + 10s);
}

Result<WsFrame> WsTestClient::ReadFrame(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    auto& wire = impl_->wire;
    if (auto filled = wire.Fill(2, deadline); !filled) return fail(filled.error());
    const auto first = static_cast<uint8_t>(wire.inbox[0]);
    const auto second = static_cast<uint8_t>(wire.inbox[1]);
    const uint8_t length7 = second & 0x7F;
    // 126 and 127 are not lengths but say that two or eight length bytes follow.
    const size_t extra = length7 == 126 ? 2 : length7 == 127 ? 8 : 0;
    const size_t mask_size = (second & 0x80) ? 4 : 0;
    if (auto filled = wire.Fill(2 + extra + mask_size, deadline); !filled) return fail(filled.error());
    uint64_t length = length7;
    if (extra > 0) {
        // Drops the marker before the real length is put together: 0x01 0x2C gives 1 * 256 + 44 =
        // 300.
        length = 0;
        for (size_t i = 0; i < extra; ++i) length = (length << 8) | static_cast<uint8_t>(wire.inbox[2 + i]);
    }
    const size_t header = 2 + extra + mask_size;
    // Nothing has been erased yet, so after a timeout the partial frame stays in the inbox and the
    // next call starts again at its first byte.
    if (auto filled = wire.Fill(header + length, deadline); !filled) return fail(filled.error());
    WsFrame frame;
    frame.opcode = first & 0x0F;
    frame.fin = (first & 0x80) != 0;
    frame.payload = wire.inbox.substr(header, length);
    if (mask_size > 0) {
        for (size_t i = 0; i < frame.payload.size(); ++i) frame.payload[i] ^= wire.inbox[2 + extra + i % 4];
    }
    wire.inbox.erase(0, header + length);
    return frame;
}

// Joins the fragments of one message until a frame with fin arrives. Text and binary are not told
// apart, and a close frame ends the call with an error that names its code.
Result<std::string> WsTestClient::ReadMessage(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    std::string message;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // With no time left a frame that is already complete in the inbox is still returned.
        auto frame = ReadFrame(std::max(left, std::chrono::milliseconds(0)));
        if (!frame) return fail(frame.error());
        // Control frames may come between fragments, so pings and pongs are handled without
        // touching the message collected so far.
        if (frame->opcode == ws_opcode::kPing) {
            if (auto answered = SendPong(frame->payload); !answered) return fail(answered.error());
            continue;
        }
        if (frame->opcode == ws_opcode::kPong) continue;
        if (frame->opcode == ws_opcode::kClose)
            return fail(ErrorKind::InvalidInput, "closed with {}", frame->CloseCode());
        message += frame->payload;
        if (frame->fin) return message;
    }
}

bool WsTestClient::WaitClosed(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (true) {
        // Whatever arrives is thrown away, unread frames included, so read those before this call.
        impl_->wire.inbox.clear();
        auto read = impl_->wire.ReadSome(deadline);
        // The end of the stream and any other socket error count as closed; only a timeout gives
        // false.
        if (!read) return read.error().text != "timed out";
    }
}

void WsTestClient::Disconnect() {
    // Drops the connection without a close frame, as if the client had vanished.
    impl_->wire.Close();
}

void Gate::Open() {
    std::lock_guard lock(mutex_);
    // The gate never closes again, so waiting on it after it was opened returns at once.
    open_ = true;
    opened_.notify_all();
}

bool Gate::Wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The condition covers a gate opened before the wait as well as spurious wakeups. False means
    // that the limit passed first.
    return opened_.wait_for(lock, limit, [&] { return open_; });
}

framework::Config LoopbackConfig(const std::string& name) {
    // The process id keeps test programs that run at the same time out of each other's logs.
    const auto folder = std::filesystem::temp_directory_path() / fmt::format("kodrun-test-{}", getpid());
    std::filesystem::create_directories(folder);
    const auto log = folder / (name + ".log");
    // Removes the log of an earlier use of the same name, so that a test reads only its own lines.
    std::filesystem::remove(log);
    framework::Config config;
    // Port 0 lets the system choose a free one.
    config.URL = "127.0.0.1:0";
    config.LogPath = log.string();
    config.LogLevel = "debug";
    return config;
}

std::string ReadLogFile(const std::string& path) {
    std::ifstream in(path);
    // A file that cannot be opened gives an empty string, not an error.
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Listen blocks, so it has a thread of its own, which stores the result in the object for Stop.
BackgroundServer::BackgroundServer(framework::EventServer server)
    : server_(std::move(server)), thread_([this] { outcome_ = server_.Listen(); }) {}

BackgroundServer::~BackgroundServer() {
    (void)Stop();
}

Result<void> BackgroundServer::Stop() {
    // Shutdown has to come before join, which waits for Listen to return. The outcome is read only
    // after the join, so the thread is no longer writing it. A second call finds no thread and
    // returns the same outcome, which lets the destructor call Stop again.
    if (thread_.joinable()) {
        server_.Shutdown();
        thread_.join();
    }
    return outcome_;
}

}  // namespace kodrun::test_support

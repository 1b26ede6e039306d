#pragma once
// One connected WebSocket peer and the handlers that receive its messages.
//
// A client reads, writes and pings on the network threads (see ws_connection.hpp); its handlers run on the
// event server's worker pool, one message at a time and in order, and reading waits while they run. The
// bus hears "connected" before the first message and "disconnected" after the last handler has returned,
// both try-published with the token.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/http_context.hpp"

namespace kodrun::framework {

class EventEmitter;
class Logger;
class Client;
namespace ws {
class Connection;
struct SharedFrame;
struct EndReason;
}  // namespace ws

// One received message.
struct ClientContext {
    std::string Msg;
    int Code = 1;     // 1 text, 2 bytes
    std::string Err;  // always empty for delivered messages
    std::shared_ptr<framework::Client> Client;
};

// Called with the Context of the upgrade request and the message.
using ClientHandlerFunc = std::function<void(Context&, ClientContext&)>;

class Client : public std::enable_shared_from_this<Client> {
  public:
    // Clients are made by the event server (Setup, Start); everything else only holds and uses them.
    // Runs jobs one after the other, off the network threads.
    using SerialRunner = std::function<void(std::function<void()>)>;

    struct Setup {
        std::shared_ptr<EventEmitter> bus;
        std::shared_ptr<Logger> log;
        std::string token;  // the upgrade request's Sec-WebSocket-Key
        Context upgrade_context;
        std::vector<ClientHandlerFunc> handlers;
        SerialRunner run_serial;
        std::function<void(const std::shared_ptr<Client>&)> on_started;  // before the first network event
        std::function<void(const std::shared_ptr<Client>&)> on_ended;    // after "disconnected"
        std::shared_ptr<void> keep_alive;  // what the connection's socket needs to outlive it
    };

    // Starts a client on an upgraded connection: the handshake answer goes out first.
    static std::shared_ptr<Client> Start(std::shared_ptr<ws::Connection> connection,
                                         std::string handshake_answer, Setup setup);

    const std::string& Token() const { return setup_.token; }

    // Puts one text message into the send queue; never waits for the network. False when the message was
    // dropped: the client has ended or is closing, or is so far behind that its queue limit was passed,
    // which closes it.
    bool Emit(std::string bytes);
    // The same for a message encoded once for many clients.
    bool EmitFrame(std::shared_ptr<const ws::SharedFrame> frame);
    // Starts the closing handshake; a normal closure unless told otherwise.
    void Close(uint16_t code = 1000, std::string reason = {});
    // True once the client is closing or has ended; it accepts no more messages.
    bool Ended() const;

    Client(std::shared_ptr<ws::Connection> connection, Setup setup);

  private:
    void HandleMessage(int code, std::string payload);
    void Finish(const ws::EndReason& reason);

    Setup setup_;  // declared first: its keep_alive must outlive the connection
    std::shared_ptr<ws::Connection> connection_;
    bool failed_ = false;  // a handler threw: later messages are not handled
};

}  // namespace kodrun::framework

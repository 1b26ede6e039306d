#pragma once
// What a Context refers to: the request, its handler chain, its store and the way back to the client.
// Internal to the event server; handlers only see Context.
#include <any>
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/http_context.hpp"
#include "framework/http_message.hpp"

namespace kodrun::framework {

struct RawSocket;  // the connection's socket, defined by the WebSocket layer

struct RequestState {
    using Responder = std::function<void(HttpResponse)>;
    using SocketTaker = std::function<std::shared_ptr<RawSocket>()>;
    // Shared with the route: a request does not copy its handlers.
    using Chain = std::shared_ptr<const std::vector<HandlerFunc>>;

    RequestState(HttpRequest request, std::map<std::string, std::string, std::less<>> params, Chain chain,
                 Responder responder);
    // Answers with the status set so far when nothing went out.
    ~RequestState();
    RequestState(const RequestState&) = delete;
    RequestState& operator=(const RequestState&) = delete;

    // Sends the answer unless one went out already, with the answer headers collected so far (CORS).
    void Reply(int status, std::string content_type, std::string body);
    bool Answered() const { return answered_.load(); }

    // Takes the connection out of HTTP for a WebSocket; no answer follows. Null when that is not possible
    // (not an upgrade request, or already answered).
    std::shared_ptr<RawSocket> TakeSocket();

    const HttpRequest request;
    const std::map<std::string, std::string, std::less<>> params;
    const Chain chain;  // never null
    // Walked by the one thread that runs the chain.
    std::ptrdiff_t index = -1;
    bool aborted = false;

    SocketTaker socket_taker;  // set by the server for requests that may upgrade
    // Whether the client still holds the connection the request came on; set by the server.
    std::function<bool()> client_connected;
    // Tells of the client closing that connection (Context::OnClientGone); set by the server.
    std::function<std::shared_ptr<void>(std::function<void()>)> client_watch;

    mutable std::mutex mutex;  // guards the members below
    std::map<std::string, std::any, std::less<>> store;
    HttpHeaders answer_headers;
    int status = 200;

  private:
    std::atomic<bool> answered_{false};
    Responder responder_;
};

}  // namespace kodrun::framework

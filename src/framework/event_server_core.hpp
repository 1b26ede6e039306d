#pragma once
// What every copy and group of an EventServer shares. Internal to the event server.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include "framework/config.hpp"
#include "framework/http_cors.hpp"
#include "framework/http_routes.hpp"
#include "framework/ws_client.hpp"

namespace kodrun::framework {

class EventEmitter;
class Logger;
namespace ws {
class SendBudget;
}  // namespace ws

// The bound HTTP server (event_server_http.cpp).
class HttpListener {
  public:
    virtual ~HttpListener() = default;
    virtual void StopAccepting() = 0;
    // The bound address as "host:port", IPv6 hosts in brackets.
    virtual std::string Address() const = 0;
    virtual uint16_t Port() const = 0;
};

struct EventServerCore : std::enable_shared_from_this<EventServerCore> {
    EventServerCore(std::shared_ptr<const Config> config, std::shared_ptr<Logger> log,
                    std::shared_ptr<EventEmitter> bus, std::optional<CorsPolicy> cors);

    const std::shared_ptr<const Config> config;
    const std::shared_ptr<Logger> log;
    const std::shared_ptr<EventEmitter> bus;
    const std::optional<CorsPolicy> cors;
    const std::shared_ptr<RouteTable> routes;
    const std::shared_ptr<RouteGroup> root;
    // What all WebSocket clients together have waiting to be sent.
    const std::shared_ptr<ws::SendBudget> send_budget;

    // Sockets live on io, so it is declared before everything that owns one. The threads that run io and
    // the workers exist only while Listen runs; the objects stay until the core goes, so that a late
    // post (an answer after shutdown) finds them and is quietly dropped.
    asio::io_context io;
    std::optional<asio::thread_pool> workers;
    std::unique_ptr<HttpListener> listener;

    // A job for the worker pool.
    void PostWork(std::function<void()> job);
    // Runs jobs one after the other on the worker pool (one per WebSocket client).
    Client::SerialRunner MakeSerialRunner();

    // Counts a request until the returned token is dropped (its answer went out or its socket was taken).
    std::shared_ptr<void> TrackRequest();
    void AddClient(const std::shared_ptr<Client>& client);
    void RemoveClient(const std::shared_ptr<Client>& client);
    std::vector<std::shared_ptr<Client>> OpenClients() const;
    // Waits until no request is running and no client is open, or the limit passes; the number of requests
    // still running.
    int WaitIdle(std::chrono::milliseconds limit);

    enum class State { Created, Starting, Serving, Failed, ShutDown };
    mutable std::mutex state_mutex;
    std::condition_variable state_changed;
    State state = State::Created;
    std::string origin;
    uint16_t port = 0;
    bool shutdown_requested = false;
    std::function<void()> wake_listen;  // set while Listen waits
    // Called by Listen once bound, before anything is served (set before Listen).
    std::function<void(const std::string& origin, uint16_t port)> on_bound;

  private:
    mutable std::mutex idle_mutex_;
    std::condition_variable idle_changed_;
    int in_flight_ = 0;
    std::unordered_map<const Client*, std::weak_ptr<Client>> clients_;
};

// Binds the configured address and starts accepting on core->io.
Result<std::unique_ptr<HttpListener>> OpenHttpListener(const std::shared_ptr<EventServerCore>& core);

// The last handler of a WebSocket route: upgrades the request and starts a Client (event_server_ws.cpp).
HandlerFunc MakeUpgradeHandler(std::weak_ptr<EventServerCore> core, std::vector<ClientHandlerFunc> handlers);

}  // namespace kodrun::framework

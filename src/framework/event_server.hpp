#pragma once
// The service's HTTP and WebSocket front: routes, route groups and middleware, CORS, WebSocket clients, the
// logger and the event bus, and Listen, which serves until the process is interrupted.
//
// An EventServer is a small value. Copies and groups share the server, its routes, configuration, logger
// and bus; a group adds a path prefix and its own middleware. Routes are registered before Listen.
//
// Handlers run on a worker pool, never on the network threads (QuickGET routes excepted); see
// http_context.hpp for answering later from a job of one's own, and ws_client.hpp for WebSocket handlers.
//
// Bus topics: "listen" (the Origin text) once serving, "error" (an Error) when listening, shutting down or
// registering fails, "connected" and "disconnected" (a client's token) for WebSocket clients.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "framework/config.hpp"
#include "framework/http_context.hpp"
#include "framework/ws_client.hpp"

// DELETE is a macro on Windows; the route method keeps its name.
#pragma push_macro("DELETE")
#undef DELETE

namespace kodrun::framework {

class EventEmitter;
class Logger;
class RouteGroup;
struct EventServerCore;

class EventServer {
  public:
    // Creates the logger, the bus and the CORS handling; does not listen yet. Fails on a bad allowed
    // origin, a logger that cannot be made, or a certificate and key (this build serves plain HTTP only).
    static Result<EventServer> New(Config config);

    // A group under the prefix, joined to this one's ("v1" and "/v1" both give "/v1"), with the handlers
    // as its middleware.
    template <typename... Handlers>
    EventServer Group(std::string_view prefix, Handlers&&... handlers) const {
        return GroupOf(prefix, {HandlerFunc(std::forward<Handlers>(handlers))...});
    }
    // Middleware for the routes and groups created after it.
    template <typename... Handlers>
    void Use(Handlers&&... handlers) const {
        UseAll({HandlerFunc(std::forward<Handlers>(handlers))...});
    }
    template <typename... Handlers>
    void GET(std::string_view path, Handlers&&... handlers) const {
        Handle("GET", path, {HandlerFunc(std::forward<Handlers>(handlers))...});
    }
    // A GET route whose middleware and handlers only read what is in memory and answer at once, never
    // waiting: they run on the network thread that read the request, which spares the two changes of thread
    // of a pooled request (they cost more than a catalogue lookup itself). Anything that may wait (a lock
    // held long, a file, a bus publish) belongs in GET.
    template <typename... Handlers>
    void QuickGET(std::string_view path, Handlers&&... handlers) const {
        Handle("GET", path, {HandlerFunc(std::forward<Handlers>(handlers))...}, true);
    }
    template <typename... Handlers>
    void POST(std::string_view path, Handlers&&... handlers) const {
        Handle("POST", path, {HandlerFunc(std::forward<Handlers>(handlers))...});
    }
    template <typename... Handlers>
    void PUT(std::string_view path, Handlers&&... handlers) const {
        Handle("PUT", path, {HandlerFunc(std::forward<Handlers>(handlers))...});
    }
    template <typename... Handlers>
    void DELETE(std::string_view path, Handlers&&... handlers) const {
        Handle("DELETE", path, {HandlerFunc(std::forward<Handlers>(handlers))...});
    }
    // Every method.
    template <typename... Handlers>
    void Any(std::string_view path, Handlers&&... handlers) const {
        Handle("", path, {HandlerFunc(std::forward<Handlers>(handlers))...});
    }
    // A GET route that upgrades to a WebSocket and runs a Client whose messages go to the handlers, in order.
    template <typename... Handlers>
    void WS(std::string_view path, Handlers&&... handlers) const {
        WebSocket(path, {ClientHandlerFunc(std::forward<Handlers>(handlers))...});
    }

    // Binds Config.URL, publishes "listen", starts the discovery registration (when Config.Service and
    // Config.Discovery are set) and serves until SIGINT, SIGTERM or Shutdown; then shuts down gracefully
    // within Config.ShutdownTimeout. A failed shutdown is logged and published as "error" but still
    // returns success. When nothing can be served (address in use, bad address) the failure is logged,
    // published as "error" and returned, so that start-up can end the process with a failure status.
    Result<void> Listen() const;
    // Called by Listen with the Origin and the port once the address is bound and before any request is
    // served, so that what it sets (such as the service's own address for others) is in place for the
    // first request. Set it before Listen.
    void OnBound(std::function<void(const std::string& origin, uint16_t port)> callback) const;
    // Ends Listen as an interrupt would; safe from any thread, also before Listen.
    void Shutdown() const;
    // Waits until Listen serves (true) or has failed or the limit passed (false).
    bool WaitServing(std::chrono::milliseconds limit) const;

    // The base URL once serving: "http://" and the bound address ("http://[::]:8080" for all interfaces).
    std::string Origin() const;
    // The bound port once serving; 0 before.
    uint16_t Port() const;

    const std::shared_ptr<Logger>& Log() const;
    const std::shared_ptr<EventEmitter>& Bus() const;
    const Config& GetConfig() const;
    // The path prefix of this group; "/" for the root.
    const std::string& RouterGroup() const;
    // Method and path of every route of the server so far, in the order added (a WebSocket route is a GET).
    std::vector<std::pair<std::string, std::string>> RegisteredRoutes() const;

  private:
    EventServer(std::shared_ptr<EventServerCore> core, std::shared_ptr<framework::RouteGroup> group);

    EventServer GroupOf(std::string_view prefix, std::vector<HandlerFunc> handlers) const;
    void UseAll(std::vector<HandlerFunc> handlers) const;
    void Handle(std::string method, std::string_view path, std::vector<HandlerFunc> handlers,
                bool quick = false) const;
    void WebSocket(std::string_view path, std::vector<ClientHandlerFunc> handlers) const;

    std::shared_ptr<EventServerCore> core_;
    std::shared_ptr<framework::RouteGroup> group_;
};

}  // namespace kodrun::framework

#pragma pop_macro("DELETE")

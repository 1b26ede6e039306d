#pragma once
// The event server's configuration, as start-up fills it from the command line.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kodrun::framework {

// The service record posted to the discovery service; JSON keys in the order slug, url, modifier,
// authenticator, public, type.
struct DiscoveryBucket {
    std::string Slug;
    std::string URL;
    std::optional<std::string> Modifier;  // any JSON value; this service sends null
    std::string Authenticator;
    std::vector<std::string> Public;  // written [] when empty, never null
    std::string Type;
};

// Discovery service access. The password is a secret: never logged, printed or stored.
struct Discovery {
    std::string Endpoint;
    std::string Username;
    std::string Password;
};

// What an upgrade request shows the origin check.
struct UpgradeRequest {
    std::string origin;
    std::string path;
};

struct Config {
    std::optional<DiscoveryBucket> Service;
    std::vector<std::string> AllowOrigins;
    std::optional<framework::Discovery> Discovery;
    std::string URL;
    std::string Cert;
    std::string Key;
    std::string LogPath;
    std::string LogLevel;
    int MaxSize = 0;
    int MaxBackups = 0;
    int MaxAge = 0;
    int FrameBytes = 0;
    // Largest WebSocket message accepted; a bigger one closes the connection with 1009.
    size_t MaxMessageBytes = 1024 * 1024;
    std::optional<std::function<bool(const UpgradeRequest&)>> SocketCheckOrigin;
    bool IsDebug = false;

    // WebSocket client deadlines: no pong within ReadDeadline drops the client, a ping goes out every
    // PingPeriod, and a frame that cannot be written within WriteDeadline ends the client.
    std::chrono::milliseconds ReadDeadline{60'000};
    std::chrono::milliseconds PingPeriod{42'000};
    std::chrono::milliseconds WriteDeadline{10'000};
    // Called once when the interrupt (or Shutdown) arrives, before running requests are waited for, so
    // that long work can give up at once.
    std::function<void()> BeforeShutdown;
    // Longest wait for running requests and open WebSocket clients when Listen shuts down.
    std::chrono::milliseconds ShutdownTimeout{2'000};
    // Outgoing bytes a WebSocket client may have waiting; a client that falls further behind is closed,
    // so that a slow or dead peer never holds up the senders.
    size_t MaxSendQueueBytes = 16 * 1024 * 1024;
    // Outgoing bytes all WebSocket clients together may have waiting; when a message would pass it, the
    // client furthest behind is closed (1013), so that many slow peers cannot grow the process either.
    size_t MaxTotalSendQueueBytes = 256 * 1024 * 1024;
    // Connections (HTTP and WebSocket) served at once; a connection beyond it is answered 503 and closed.
    // Where the process may open fewer descriptors, the cap is lowered to leave room for its files.
    size_t MaxConnections = 1000;
    // Connections one client address may hold open; beyond it, the 503 of the cap, so that one client
    // cannot take every place.
    size_t MaxConnectionsPerAddress = 64;
    // Time a client has to send a request head, from connecting or from its previous answer; a connection
    // that sends none in time (idle, or stuck in a partial head) is closed.
    std::chrono::milliseconds RequestHeadTimeout{10'000};
    // Largest HTTP request body accepted.
    size_t MaxBodyBytes = 16 * 1024 * 1024;
    // Threads that do network IO, and threads that run the handlers (HTTP and WebSocket).
    int IOThreads = 2;
    int WorkerThreads = 4;
};

}  // namespace kodrun::framework

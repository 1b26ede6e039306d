#pragma once
// The event server's configuration, as start-up fills it from the command line.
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
};

}  // namespace kodrun::framework

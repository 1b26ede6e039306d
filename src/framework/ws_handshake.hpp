#pragma once
// The WebSocket opening handshake, server side: checking the upgrade request and writing the 101 answer.
#include <optional>
#include <string>
#include <string_view>

#include "framework/config.hpp"
#include "framework/http_message.hpp"

namespace kodrun::framework::ws {

// The Sec-WebSocket-Accept value that proves the answer belongs to this Sec-WebSocket-Key.
std::string ComputeAcceptKey(std::string_view key);

struct HandshakeFailure {
    int status = 400;
    std::string text;
    HttpHeaders headers;  // extra headers of the refusal (the supported version)
};

// A GET with "Upgrade: websocket", a "Connection" that lists "upgrade", version 13 and a key of 16 bytes
// in base64; then the origin check (absent: every origin is allowed).
std::optional<HandshakeFailure> CheckUpgradeRequest(
    const HttpRequest& request,
    const std::optional<std::function<bool(const UpgradeRequest&)>>& check_origin);

// The extra headers of the upgrade answer: when the request asks for sub-protocols,
// "Sec-Websocket-Protocol" with all of them joined by ","; otherwise none.
HttpHeaders CreateHTTPResHeader(const HttpRequest& request);

// The whole 101 answer for a request that passed CheckUpgradeRequest.
std::string BuildUpgradeResponse(const HttpRequest& request);

}  // namespace kodrun::framework::ws

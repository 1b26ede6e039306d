/*
 * Validates a client's upgrade request and writes the 101 answer. CheckUpgradeRequest tests the
 * requirements in a fixed order and returns the first refusal, or nothing when all pass; the
 * origin callback comes last, so it only sees requests that are otherwise well formed.
 * BuildUpgradeResponse repeats none of these checks and must follow a passing one. It derives the
 * accept value from the client's key and adds the sub-protocol header.
 */
#include "framework/ws_handshake.hpp"

#include <algorithm>

#include <restinio/utils/base64.hpp>
#include <restinio/utils/sha1.hpp>

#include <fmt/format.h>

namespace kodrun::framework::ws {

namespace {

// Fixed by the WebSocket protocol: the client appends the same text to its key, so another value
// would make it reject the answer.
constexpr std::string_view kKeyGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

HandshakeFailure Refuse(int status, std::string text) {
    return HandshakeFailure{status, std::move(text), {}};
}

// A missing header arrives here as empty text and fails like a malformed key.
bool IsValidKey(const std::string& key) {
    const auto decoded = restinio::utils::base64::try_decode(key);
    return decoded && decoded->size() == 16;
}

// Refuses spaces and control characters; a CR or LF would end the header line early and start
// another one.
bool IsToken(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c != 0x7F; });
}

}  // namespace

std::string ComputeAcceptKey(std::string_view key) {
    std::string text(key);
    text.append(kKeyGuid);
    // The base64 is taken over the 20 raw digest bytes, not over their hex text.
    const auto digest = restinio::utils::sha1::make_digest(text);
    return restinio::utils::base64::encode(restinio::utils::sha1::to_string(digest));
}

std::optional<HandshakeFailure> CheckUpgradeRequest(
    const HttpRequest& request,
    const std::optional<std::function<bool(const UpgradeRequest&)>>& check_origin) {
    if (request.Method != "GET")
        return Refuse(405, "websocket upgrade refused: the request method is not GET");
    if (!HeaderListHas(request.Headers.Get("Upgrade").value_or(""), "websocket")) {
        return Refuse(400, "websocket upgrade refused: the Upgrade header does not name websocket");
    }
    if (!HeaderListHas(request.Headers.Get("Connection").value_or(""), "upgrade")) {
        return Refuse(400, "websocket upgrade refused: the Connection header does not name upgrade");
    }
    if (request.Headers.Get("Sec-WebSocket-Version").value_or("") != "13") {
        auto failure = Refuse(400, "websocket upgrade refused: unsupported Sec-WebSocket-Version");
        // Tells the client which version it can retry with.
        failure.headers.Set("Sec-WebSocket-Version", "13");
        return failure;
    }
    if (!IsValidKey(request.Headers.Get("Sec-WebSocket-Key").value_or(""))) {
        return Refuse(400, "websocket upgrade refused: missing or malformed Sec-WebSocket-Key");
    }
    // Two things are tested: that a callback is configured, and that the std::function holds a
    // target, since calling an empty one throws.
    if (check_origin && *check_origin) {
        // A request without an Origin header reaches the callback with an empty origin, and the
        // callback decides about it.
        const UpgradeRequest upgrade{request.Headers.Get("Origin").value_or(""), request.Path};
        if (!(*check_origin)(upgrade)) {
            return Refuse(
                403, fmt::format("websocket upgrade refused: origin '{}' is not allowed", upgrade.origin));
        }
    }
    return std::nullopt;
}

HttpHeaders CreateHTTPResHeader(const HttpRequest& request) {
    std::string protocols;
    // Walks all fields because the header may be repeated: "a,b" in one and "c" in another give
    // "a,b,c".
    for (const auto& [name, value] : request.Headers.Fields()) {
        if (!EqualsIgnoreCase(name, "Sec-WebSocket-Protocol")) continue;
        for (const auto& protocol : SplitHeaderList(value)) {
            if (!IsToken(protocol)) continue;  // never echo control characters into the answer
            if (!protocols.empty()) protocols.push_back(',');
            protocols.append(protocol);
        }
    }
    HttpHeaders headers;
    if (!protocols.empty()) headers.Set("Sec-Websocket-Protocol", protocols);
    return headers;
}

std::string BuildUpgradeResponse(const HttpRequest& request) {
    std::string answer =
        "HTTP/1.1 101 Switching Protocols\r\n"
        "Upgrade: websocket\r\n"
        "Connection: Upgrade\r\n";
    answer += fmt::format("Sec-WebSocket-Accept: {}\r\n",
                          ComputeAcceptKey(request.Headers.Get("Sec-WebSocket-Key").value_or("")));
    const auto extra = CreateHTTPResHeader(request);
    for (const auto& [name, value] : extra.Fields()) {
        answer += fmt::format("{}: {}\r\n", name, value);
    }
    // The blank line ends the headers; what follows on the connection is WebSocket frames.
    answer += "\r\n";
    return answer;
}

}  // namespace kodrun::framework::ws

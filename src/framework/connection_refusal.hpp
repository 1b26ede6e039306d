#pragma once
// Turning away a connection the server has no room for, so that its client learns why instead of seeing
// the connection drop.
#include <chrono>
#include <memory>
#include <string>

#include <asio/ip/tcp.hpp>

namespace kodrun::framework {

// Writes `answer`, shuts our side, reads and drops whatever the peer still sends until it closes (at most
// `linger`), then closes the socket. Reading the peer's request before closing is what keeps the kernel
// from resetting the connection, which could destroy the answer before the peer reads it. `slot` is held
// until the socket is closed. Never waits; everything runs on the socket's executor.
void RefuseConnection(asio::ip::tcp::socket socket, std::string answer, std::chrono::milliseconds linger,
                      std::shared_ptr<void> slot);

// The whole answer for a server at its connection cap: 503 with a short text, and the connection closes.
std::string TooManyConnectionsAnswer(size_t cap);
// The same for a client address that holds as many connections as one address may.
std::string TooManyConnectionsFromAddressAnswer(size_t limit);

}  // namespace kodrun::framework

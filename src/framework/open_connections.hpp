#pragma once
// The connections the HTTP server holds, against its limits: HTTP connections whose client is still there,
// and sockets handed to WebSockets until they close. The library reads on while an answer is pending (two
// requests may be in flight), so it sees a client leave and tells this listener; a handler can be told of
// it too (WatchClose). It is the acceptor's admission check as well: at the cap, or at the limit of one
// client address, a new connection is refused with 503. Internal to the HTTP server.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <asio/ip/tcp.hpp>
#include <restinio/connection_state_listener.hpp>
#include <restinio/ip_blocker.hpp>

namespace kodrun::framework {

class Logger;

struct ConnectionLimits {
    size_t total = 0;        // every client together
    size_t per_address = 0;  // one client address
};

// Everything that counts holds it by shared pointer, so it outlives the acceptor and the io objects.
class OpenConnections : public std::enable_shared_from_this<OpenConnections> {
  public:
    OpenConnections(ConnectionLimits limits, std::shared_ptr<Logger> log);

    // As the library's connection state listener.
    void state_changed(const restinio::connection_state::notice_t& notice) noexcept;
    // As the library's admission check.
    restinio::ip_blocker::inspection_result_t inspect(
        const restinio::ip_blocker::incoming_info_t& info) noexcept;

    // Nothing when a connection from `remote` may be served now; otherwise the whole 503 answer that turns
    // it away.
    std::optional<std::string> Admit(const asio::ip::tcp::endpoint& remote) noexcept;
    // Sends the answer to a connection turned away, or closes it at once when many are being answered.
    void Refuse(asio::ip::tcp::socket socket, std::string answer);

    bool IsOpen(restinio::connection_id_t id) const;
    // Calls `on_close` once, from a network thread, when the client closes connection `id`; at once, on
    // this thread, when it is closed already. Dropping the returned handle ends the watch (a call already
    // under way still finishes).
    std::shared_ptr<void> WatchClose(restinio::connection_id_t id, std::function<void()> on_close);
    // The connection's socket now belongs to a WebSocket: it counts on until the returned slot is dropped.
    std::shared_ptr<void> HandOver(restinio::connection_id_t id);

  private:
    void ReleaseAddressLocked(const asio::ip::address& address);
    void LogOnce(bool first, const std::string& text) noexcept;

    const ConnectionLimits limits_;
    const std::shared_ptr<Logger> log_;
    mutable std::mutex mutex_;
    std::map<restinio::connection_id_t, asio::ip::address> http_;
    std::map<asio::ip::address, size_t> per_address_;  // HTTP connections and WebSockets
    size_t websockets_ = 0;
    size_t refusing_ = 0;
    // Refusing since the last connection let in: only the first refusal is logged.
    bool at_cap_ = false;
    std::set<asio::ip::address> addresses_at_limit_;
    std::map<restinio::connection_id_t, std::map<uint64_t, std::function<void()>>> close_watches_;
    uint64_t last_watch_ = 0;
};

}  // namespace kodrun::framework

#pragma once
// The bytes all WebSocket connections of one server have waiting to be sent (queued or being written),
// held against one limit. Each connection's share is kept here, so that the total is always the sum of
// the shares: a connection that leaves takes its whole share with it, whatever it still had queued.
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kodrun::framework::ws {

class Connection;

class SendBudget {
  public:
    explicit SendBudget(size_t limit) : limit_(limit) {}
    SendBudget(const SendBudget&) = delete;
    SendBudget& operator=(const SendBudget&) = delete;

    // Counts the connection's bytes from now on.
    void Join(const std::shared_ptr<Connection>& connection);
    // Forgets the connection and its share; later calls for it change nothing.
    void Leave(const Connection* connection);
    // Adds to the connection's share. False, adding nothing, when the total would pass the limit; a message
    // over the limit on its own is let through while nothing else is held, or it could never be sent.
    bool Take(const Connection* connection, size_t bytes);
    // Returns part of the connection's share (a message went out).
    void Give(const Connection* connection, size_t bytes);
    // The member with the largest share, the one furthest behind; null when no live member holds bytes.
    std::shared_ptr<Connection> Largest();

    size_t Held() const;
    size_t Limit() const { return limit_; }

  private:
    struct Share {
        std::weak_ptr<Connection> connection;
        size_t bytes = 0;
    };

    const size_t limit_;
    mutable std::mutex mutex_;
    std::unordered_map<const Connection*, Share> shares_;
    size_t held_ = 0;
};

}  // namespace kodrun::framework::ws

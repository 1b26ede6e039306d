#pragma once
// Status tables watched by WebSocket clients: producers queue row changes, and one polling task per
// watched table sends everything queued within a tick as one message to each subscriber.
#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/guarded_map.hpp"
#include "framework/status_wire.hpp"
#include "framework/ws_frame.hpp"

namespace kodrun::framework {

// A subscriber as the tables see it. Emit must never block for long: a slow or gone client is the
// connection layer's problem, not the producers'.
class StatusClient {
  public:
    virtual ~StatusClient() = default;
    virtual const std::string& Token() const = 0;
    virtual void Emit(std::string message) = 0;
    // A message encoded once for every subscriber of a table; by default sent as its text.
    virtual void EmitFrame(const std::shared_ptr<const ws::SharedFrame>& frame) {
        Emit(std::string(frame->Payload()));
    }
    virtual void Close() = 0;
    // True once the connection has ended; such a client is dropped at the next tick even when its
    // disconnect event was missed.
    virtual bool Ended() const = 0;
};

class StatusTables {
  public:
    // publish carries "sigInitAllCells" and "sigAction" to the bus; it may wait for the subscribers.
    using Publish = std::function<void(const std::string& topic, std::any payload)>;

    explicit StatusTables(Publish publish, std::chrono::milliseconds tick = std::chrono::milliseconds(10));
    ~StatusTables();
    StatusTables(const StatusTables&) = delete;
    StatusTables& operator=(const StatusTables&) = delete;

    void RegisterStatus(const std::string& status_id, const std::string& title,
                        const std::vector<std::string>& column_titles, bool is_static);
    void UnregisterStatus(const std::string& status_id);

    void ChangeRowValues(const std::string& status_id, const std::string& row_id,
                         const std::vector<Cell>& cells);

    bool IsStatusSubscribed(const std::string& status_id) const;
    size_t GetSubscriptionCount() const;
    size_t CountSubscribers(const std::string& status_id) const;

    // One text message from a client of the status channel.
    void HandleMessage(const std::shared_ptr<StatusClient>& client, const std::string& message);

    // The client's connection has ended.
    void Disconnect(const std::string& token);

  private:
    struct Ticker {
        std::mutex mutex;
        std::condition_variable wake;
        bool quit = false;
    };

    void Subscribe(const std::shared_ptr<StatusClient>& client, const std::string& status_id);
    void SendError(const std::shared_ptr<StatusClient>& client, const std::string& message);
    void Queue(const std::string& status_id, std::string encoded_event);
    void StartTicker(const std::string& status_id);
    void StopTicker(const std::string& status_id);
    void Poll(const std::string& status_id, std::shared_ptr<Ticker> ticker);
    void Flush(const std::string& status_id);

    Publish publish_;
    std::chrono::milliseconds tick_;

    using ClientList = std::vector<std::shared_ptr<StatusClient>>;
    GuardedMap<std::string, StatusConfig> status_configs_;
    GuardedMap<std::string, ClientList> subscriptions_;
    GuardedMap<std::string, std::string> client_its_status_;
    GuardedMap<std::string, std::shared_ptr<Ticker>> status_tickers_;
    GuardedMap<std::string, std::vector<std::string>> msg_queue_;

    // Orders a subscription (its init queued, the client added) against a tick (the queue taken, the
    // subscribers copied), so a tick between the two can neither lose the new client's init nor send it
    // to nobody. It is taken before any map lock, never after, so it cannot deadlock with them.
    std::mutex batch_mutex_;

    // Polling threads are detached; the destructor waits for them to end.
    std::mutex pollers_mutex_;
    std::condition_variable pollers_done_;
    int running_pollers_ = 0;
};

}  // namespace kodrun::framework

#pragma once
// The hand-over point between the hub and one subscriber: no buffer, a value passes only when the
// subscriber takes it.
#include <any>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace kodrun::framework::detail {

class SubscriberQueue {
  public:
    enum class TakeStatus { Value, Closed, TimedOut };

    // Hub side: waits until the subscriber has taken the value. False when the queue is or becomes closed
    // first, so a subscriber that has gone never holds the hub.
    bool Hand(std::any value);
    // Hub side: hands the value over only to a subscriber waiting at this moment.
    bool TryHand(std::any value);

    // Subscriber side: waits for the next value, until the queue closes or `deadline` passes.
    TakeStatus Take(std::any& value,
                    std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

    // Wakes both sides; every later hand-over fails at once.
    void Close();
    bool Closed() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    int waiting_takers_ = 0;
    std::optional<std::any> slot_;
    uint64_t handed_ = 0;
    uint64_t taken_ = 0;
};

}  // namespace kodrun::framework::detail

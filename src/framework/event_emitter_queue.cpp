/*
 * Passes values from the hub to one subscriber through a single slot guarded by one mutex and one
 * condition variable. Hand fills the slot and stays until Take has emptied it, while TryHand fills
 * it only for a taker already waiting. Close wakes both sides for good.
 */
#include "framework/event_emitter_queue.hpp"

#include <utility>

namespace kodrun::framework::detail {

bool SubscriberQueue::Hand(std::any value) {
    std::unique_lock lock(mutex_);
    // A value handed by TryHand may still sit in the slot for a moment.
    changed_.wait(lock, [&] { return closed_ || !slot_; });
    if (closed_) return false;
    slot_ = std::move(value);
    // With four values handed so far this one gets ticket 5, and the wait ends when taken_ reaches
    // 5. An empty slot would not prove a take, because Close empties it too.
    uint64_t ticket = ++handed_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return closed_ || taken_ >= ticket; });
    if (taken_ >= ticket) return true;
    slot_.reset();
    return false;
}

bool SubscriberQueue::TryHand(std::any value) {
    std::lock_guard lock(mutex_);
    // The count stays up until a woken taker gets the lock back, so the slot is checked as well;
    // otherwise a second value could overwrite the first.
    if (closed_ || waiting_takers_ == 0 || slot_) return false;
    slot_ = std::move(value);
    ++handed_;
    changed_.notify_all();
    return true;
}

SubscriberQueue::TakeStatus SubscriberQueue::Take(
    std::any& value, std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(mutex_);
    auto ready = [&] { return closed_ || slot_.has_value(); };
    ++waiting_takers_;
    bool arrived = true;
    if (deadline) {
        // Gives the state of the condition itself, so a value that is there at the deadline still
        // counts as arrived.
        arrived = changed_.wait_until(lock, *deadline, ready);
    } else {
        changed_.wait(lock, ready);
    }
    --waiting_takers_;
    // Closing wins over a timeout.
    if (closed_) return TakeStatus::Closed;
    if (!arrived) return TakeStatus::TimedOut;
    value = std::move(*slot_);
    slot_.reset();
    ++taken_;
    changed_.notify_all();
    return TakeStatus::Value;
}

void SubscriberQueue::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    slot_.reset();
    changed_.notify_all();
}

bool SubscriberQueue::Closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace kodrun::framework::detail

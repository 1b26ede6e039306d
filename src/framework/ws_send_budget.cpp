#include "framework/ws_send_budget.hpp"

#include <algorithm>

namespace kodrun::framework::ws {

void SendBudget::Join(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(mutex_);
    auto& share = shares_[connection.get()];
    held_ -= share.bytes;  // nothing, unless a stale share sat at this address
    share = Share{connection, 0};
}

void SendBudget::Leave(const Connection* connection) {
    std::lock_guard lock(mutex_);
    const auto found = shares_.find(connection);
    if (found == shares_.end()) return;
    held_ -= found->second.bytes;
    shares_.erase(found);
}

bool SendBudget::Take(const Connection* connection, size_t bytes) {
    std::lock_guard lock(mutex_);
    const auto found = shares_.find(connection);
    if (found == shares_.end()) return true;  // not counted here (it has left, or never joined)
    if (held_ != 0 && (bytes > limit_ || held_ > limit_ - bytes)) return false;
    found->second.bytes += bytes;
    held_ += bytes;
    return true;
}

void SendBudget::Give(const Connection* connection, size_t bytes) {
    std::lock_guard lock(mutex_);
    const auto found = shares_.find(connection);
    if (found == shares_.end()) return;
    const size_t given = std::min(bytes, found->second.bytes);
    found->second.bytes -= given;
    held_ -= given;
}

std::shared_ptr<Connection> SendBudget::Largest() {
    std::lock_guard lock(mutex_);
    const Share* largest = nullptr;
    for (auto it = shares_.begin(); it != shares_.end();) {
        if (it->second.connection.expired()) {
            // Gone without leaving (its io was torn down): its share must not stay held.
            held_ -= it->second.bytes;
            it = shares_.erase(it);
            continue;
        }
        if (it->second.bytes > 0 && (!largest || it->second.bytes > largest->bytes)) largest = &it->second;
        ++it;
    }
    // The caller drops this reference outside the lock: dropping the last one destroys the connection,
    // which then leaves.
    return largest ? largest->connection.lock() : nullptr;
}

size_t SendBudget::Held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

}  // namespace kodrun::framework::ws

/*
 * Counts HTTP connections and WebSockets against a total cap and a limit per client address, turns
 * away new ones beyond these and tells watchers when a client closes. Admit checks the counts, but
 * the accepted notice in state_changed is what adds a connection to them; a later notice, or
 * dropping the slot from HandOver, takes it out again. One mutex guards all maps and counters.
 * Slots and watch handles are null shared pointers whose deleters lock that mutex, so the last
 * copy must not be dropped while it is held.
 */
#include "framework/open_connections.hpp"

#include <vector>

#include <fmt/format.h>

#include "framework/connection_refusal.hpp"
#include "framework/logger.hpp"

namespace kodrun::framework {

namespace {

// Refused connections whose 503 is on its way at once; beyond these, a refused connection is closed at
// once, so that a flood cannot hold descriptors through the refusals themselves.
constexpr size_t kMaxRefusalsAnswering = 64;
// Longest wait for a refused peer to read the answer and close.
constexpr auto kRefusalLinger = std::chrono::milliseconds(2'000);

}  // namespace

OpenConnections::OpenConnections(ConnectionLimits limits, std::shared_ptr<Logger> log)
    : limits_(limits), log_(std::move(log)) {}

void OpenConnections::state_changed(const restinio::connection_state::notice_t& notice) noexcept {
    std::map<uint64_t, std::function<void()>> watches;
    {
        std::lock_guard lock(mutex_);
        const auto cause = notice.cause();
        const auto id = notice.connection_id();
        if (restinio::get_if<restinio::connection_state::accepted_t>(&cause)) {
            const auto address = notice.remote_endpoint().address();
            http_.emplace(id, address);
            ++per_address_[address];
            return;
        }
        // Any notice after acceptance ends the HTTP connection here. After HandOver the id is no
        // longer in the map, so the address is not released a second time.
        if (const auto found = http_.find(id); found != http_.end()) {
            ReleaseAddressLocked(found->second);
            http_.erase(found);
        }
        if (const auto found = close_watches_.find(id); found != close_watches_.end()) {
            // Watches fire only when the connection closed; with any other cause they are
            // discarded uncalled.
            if (restinio::get_if<restinio::connection_state::closed_t>(&cause))
                watches = std::move(found->second);
            close_watches_.erase(found);
        }
    }
    // Runs with the mutex released, since a watcher may call IsOpen or drop its watch handle, and
    // both lock the same non-recursive mutex.
    for (auto& [key, on_close] : watches) {
        try {
            on_close();
        } catch (...) {
            // A watcher that fails must not take the network thread with it.
        }
    }
}

restinio::ip_blocker::inspection_result_t OpenConnections::inspect(
    const restinio::ip_blocker::incoming_info_t& info) noexcept {
    return Admit(info.remote_endpoint()) ? restinio::ip_blocker::inspection_result_t::deny
                                         : restinio::ip_blocker::inspection_result_t::allow;
}

std::optional<std::string> OpenConnections::Admit(const asio::ip::tcp::endpoint& remote) noexcept {
    const auto address = remote.address();
    bool first_refusal = false;
    bool at_cap = false;
    {
        std::lock_guard lock(mutex_);
        const auto held = per_address_.find(address);
        const size_t from_address = held == per_address_.end() ? 0 : held->second;
        // The cap is tested before the address limit. With a total of 100, 90 HTTP connections and
        // 10 WebSockets refuse the next one, whatever its address holds.
        if (http_.size() + websockets_ >= limits_.total) {
            first_refusal = !at_cap_;
            at_cap_ = true;
            at_cap = true;
        } else if (from_address >= limits_.per_address) {
            // insert reports true only if the address was not in the set yet, which marks its
            // first refusal since it last dropped below the limit.
            first_refusal = addresses_at_limit_.insert(address).second;
        } else {
            at_cap_ = false;
            return std::nullopt;
        }
    }
    // Formatting allocates and may throw, which would end the process if it left this noexcept
    // function. An empty answer makes Refuse close the socket without a reply.
    try {
        if (at_cap) {
            LogOnce(first_refusal, fmt::format("connection limit of {} reached: new connections are answered "
                                               "503 until some close",
                                               limits_.total));
            return TooManyConnectionsAnswer(limits_.total);
        }
        LogOnce(first_refusal,
                fmt::format("client {} holds {} connections, its limit: its new connections are answered 503 "
                            "until some close",
                            address.to_string(), limits_.per_address));
        return TooManyConnectionsFromAddressAnswer(limits_.per_address);
    } catch (const std::exception&) {
        return std::string();  // no memory for the answer: the connection just closes
    }
}

void OpenConnections::LogOnce(bool first, const std::string& text) noexcept {
    if (!first) return;
    try {
        log_->Warn(text);
    } catch (const std::exception&) {
        // The refusal stands without its log line.
    }
}

void OpenConnections::Refuse(asio::ip::tcp::socket socket, std::string answer) {
    {
        std::lock_guard lock(mutex_);
        if (answer.empty() || refusing_ >= kMaxRefusalsAnswering) return;  // the socket closes here
        ++refusing_;
    }
    // The deleter gives the place back when the last holder of the slot lets go, however the
    // refusal ends. It also keeps this object alive until then.
    auto slot = std::shared_ptr<void>(nullptr, [self = shared_from_this()](void*) {
        std::lock_guard lock(self->mutex_);
        --self->refusing_;
    });
    RefuseConnection(std::move(socket), std::move(answer), kRefusalLinger, std::move(slot));
}

bool OpenConnections::IsOpen(restinio::connection_id_t id) const {
    std::lock_guard lock(mutex_);
    return http_.count(id) != 0;
}

std::shared_ptr<void> OpenConnections::WatchClose(restinio::connection_id_t id,
                                                  std::function<void()> on_close) {
    {
        std::lock_guard lock(mutex_);
        // The check and the registration share one lock, so a close cannot slip between them:
        // either state_changed finds the watch, or the callback runs below.
        if (http_.count(id) != 0) {
            // The key tells apart several watches on one connection, so that dropping a handle
            // removes only its own.
            const uint64_t key = ++last_watch_;
            close_watches_[id].emplace(key, std::move(on_close));
            return std::shared_ptr<void>(nullptr, [self = shared_from_this(), id, key](void*) {
                std::lock_guard unwatch(self->mutex_);
                const auto found = self->close_watches_.find(id);
                // The entry may be gone already, removed by state_changed or HandOver.
                if (found == self->close_watches_.end()) return;
                found->second.erase(key);
                if (found->second.empty()) self->close_watches_.erase(found);
            });
        }
    }
    on_close();
    return nullptr;
}

std::shared_ptr<void> OpenConnections::HandOver(restinio::connection_id_t id) {
    std::optional<asio::ip::address> address;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = http_.find(id); found != http_.end()) {
            address = found->second;  // its count on the address stays, now held by the WebSocket
            http_.erase(found);
        }
        close_watches_.erase(id);
        ++websockets_;
    }
    // The slot carries its own copy of the address, as the map entry is gone. For an id no longer
    // in the map there is no address, and the WebSocket counts towards the total only.
    return std::shared_ptr<void>(nullptr, [self = shared_from_this(), address](void*) {
        std::lock_guard lock(self->mutex_);
        --self->websockets_;
        if (address) self->ReleaseAddressLocked(*address);
    });
}

// The caller must hold the mutex. With a limit of 3, an address going from 3 to 2 leaves the set,
// because the comparison sees the count before the decrement; going from 2 to 1 changes only the
// count. Entries at zero are erased so that the map holds only addresses with connections.
void OpenConnections::ReleaseAddressLocked(const asio::ip::address& address) {
    const auto found = per_address_.find(address);
    if (found == per_address_.end()) return;
    // Below its limit again: a later refusal is news worth a log line.
    if (found->second-- == limits_.per_address) addresses_at_limit_.erase(address);
    if (found->second == 0) per_address_.erase(found);
}

}  // namespace kodrun::framework

/*
 * Runs one discovery registration in a background thread. Start launches Run, which stays inside
 * the client's retry loop and is called back in WaitBeforeRetry between attempts. Stop ends both
 * through the shared stopping_ flag and then joins.
 */
#include "framework/discovery_registration.hpp"

#include <utility>

#include "framework/discovery_client.hpp"

namespace kodrun::framework {

DiscoveryRegistration::DiscoveryRegistration(Discovery access, DiscoveryBucket bucket,
                                             std::shared_ptr<Logger> log, std::shared_ptr<EventEmitter> bus,
                                             std::chrono::milliseconds retry_interval)
    : access_(std::move(access)),
      bucket_(std::move(bucket)),
      log_(std::move(log)),
      bus_(std::move(bus)),
      retry_interval_(retry_interval) {}

DiscoveryRegistration::~DiscoveryRegistration() {
    Stop();
}

void DiscoveryRegistration::Start() {
    std::lock_guard lock(mutex_);
    // stopping_ is not reset, so once Stop has run, Start begins nothing.
    if (task_.joinable() || stopping_) return;
    task_ = std::thread([this] { Run(); });
}

void DiscoveryRegistration::Stop() {
    std::thread task;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        stop_requested_.notify_all();
        // Taken out under the lock but joined outside it: WaitBeforeRetry needs mutex_ to wake up
        // and let the task end.
        task.swap(task_);
    }
    if (task.joinable()) task.join();
}

void DiscoveryRegistration::Run() {
    DiscoveryClient client(access_, &stopping_);
    auto registered = client.RegisterService(bucket_, [this] { return WaitBeforeRetry(); });
    if (registered || stopping_) return;
    if (log_) log_->Error(registered.error().text);
    if (bus_) bus_->Publish("error", registered.error());
}

bool DiscoveryRegistration::WaitBeforeRetry() {
    std::unique_lock lock(mutex_);
    // wait_for gives true once stopping_ is set, so the negation means the whole interval passed
    // and another attempt is due.
    return !stop_requested_.wait_for(lock, retry_interval_, [this] { return stopping_.load(); });
}

}  // namespace kodrun::framework

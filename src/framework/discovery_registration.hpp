#pragma once
// The one registration of this service at the discovery service, in a task of its own: quiet retries until
// the discovery service answers; a final failure is logged at error level and published as "error".
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/config.hpp"
#include "framework/event_emitter.hpp"
#include "framework/logger.hpp"

namespace kodrun::framework {

inline constexpr std::chrono::milliseconds kDiscoveryRetryInterval{5000};

class DiscoveryRegistration {
  public:
    DiscoveryRegistration(Discovery access, DiscoveryBucket bucket, std::shared_ptr<Logger> log,
                          std::shared_ptr<EventEmitter> bus,
                          std::chrono::milliseconds retry_interval = kDiscoveryRetryInterval);
    // Stops and joins.
    ~DiscoveryRegistration();
    DiscoveryRegistration(const DiscoveryRegistration&) = delete;
    DiscoveryRegistration& operator=(const DiscoveryRegistration&) = delete;

    // Begins the background task; a second call does nothing.
    void Start();
    // Interrupts the retry wait and a running exchange, then joins. Nothing is logged for a stopped attempt.
    void Stop();

  private:
    void Run();
    bool WaitBeforeRetry();

    Discovery access_;
    DiscoveryBucket bucket_;
    std::shared_ptr<Logger> log_;
    std::shared_ptr<EventEmitter> bus_;
    std::chrono::milliseconds retry_interval_;

    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable stop_requested_;
    std::thread task_;
};

}  // namespace kodrun::framework

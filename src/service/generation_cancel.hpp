#pragma once
// Whether the running generation is to stop, and why. Shutting down stops the running generation and every
// later one; a client that leaves stops only the generation it started, never one that runs after it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/result.hpp"

namespace kodrun::service {

inline constexpr const char* kGenerationCancelled = "generation cancelled: the service is shutting down";
inline constexpr const char* kGenerationClientGone = "generation cancelled: its client has gone";

class GenerationCancel : public std::enable_shared_from_this<GenerationCancel> {
  public:
    // Watched by the DMS exchanges: true while the running generation is to stop.
    const std::atomic<bool>* Flag() const { return &stop_; }
    // Why the running generation is to stop; nothing while it may go on.
    std::optional<Error> Reason() const;

    // From any thread.
    void ShutDown();

    // One generation from Begin to the end of the returned run. Generations run one at a time.
    class Run {
      public:
        Run(std::shared_ptr<GenerationCancel> owner, uint64_t number);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        // Stops this generation for its client, from any thread, also after the run has ended (then it
        // does nothing).
        std::function<void()> ClientGoneHook() const;
        // Whether this generation was stopped because its client has gone.
        bool StoppedForClient() const;

      private:
        std::shared_ptr<GenerationCancel> owner_;
        uint64_t number_;
    };
    // The flag starts clear unless the service is shutting down.
    std::unique_ptr<Run> Begin();

  private:
    void Stop(uint64_t run, const char* reason);
    void End(uint64_t run);
    bool StoppedForClient(uint64_t run) const;

    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    bool shutting_down_ = false;
    uint64_t running_ = 0;  // the running generation's number; 0 between generations
    uint64_t last_ = 0;
    const char* reason_ = nullptr;
};

}  // namespace kodrun::service

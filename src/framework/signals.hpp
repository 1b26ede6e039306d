#pragma once
// Notification of the request to stop the process: SIGINT and SIGTERM on POSIX systems (the console
// interrupt elsewhere). One implementation file per platform.
#include <memory>

#include "common/result.hpp"

namespace kodrun::framework {

class InterruptNotifier {
  public:
    // From now on the interrupt no longer ends the process but wakes Wait. Several notifiers may be
    // installed at once; each hears every interrupt. Destroying the last one restores the former handling.
    static Result<std::unique_ptr<InterruptNotifier>> Install();
    // Blocks SIGINT and SIGTERM in the calling thread, and so in every thread it starts later, and takes
    // them on one thread of their own with sigwait. Call first in main, before any other thread exists:
    // a signal the kernel hands to a thread blocked in a restarted call may otherwise never be acted on
    // (ThreadSanitizer defers handlers until the thread reaches one of its hooks). Without any notifier
    // installed the interrupt acts as it did before. Does nothing elsewhere than on POSIX systems.
    static void TakeSignalsOnOwnThread();
    ~InterruptNotifier();
    InterruptNotifier(const InterruptNotifier&) = delete;
    InterruptNotifier& operator=(const InterruptNotifier&) = delete;

    // Blocks until an interrupt arrives or Cancel is called (also when that happened before).
    void Wait();
    // Ends Wait without an interrupt; safe from any thread.
    void Cancel();

    struct Impl;
    explicit InterruptNotifier(std::unique_ptr<Impl> impl);

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kodrun::framework

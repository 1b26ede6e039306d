#pragma once
// Generations share the reporter's state list, the source-system reader and the project folder, so they
// run one at a time on this worker; a request that arrives meanwhile waits in its queue.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kodrun::service {

class GenerationWorker {
  public:
    GenerationWorker();
    // Lets the running job finish; jobs still waiting are dropped (their requests are gone with the server).
    ~GenerationWorker();
    GenerationWorker(const GenerationWorker&) = delete;
    GenerationWorker& operator=(const GenerationWorker&) = delete;

    // Lets the running job finish, drops the waiting ones and ends the worker; later jobs are dropped.
    void Stop();
    void Submit(std::function<void()> job);
    // Jobs waiting, not counting the one running.
    size_t Waiting() const;

  private:
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::mutex join_mutex_;
    std::thread thread_;
};

}  // namespace kodrun::service

#pragma once
// Follows the state list of a running service while a generation runs, printing each new state once as a
// line. The list is read over HTTP (GET /v1/external/generate/state): a plain request a shell can make too.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

namespace kodrun::client {

class StatePoller {
  public:
    // service is the base address ("http://127.0.0.1:8080"). States older than since_ms belong to an
    // earlier run: the list counts once its first state is at least that recent (a generation starts it
    // afresh).
    StatePoller(std::string service, int64_t since_ms, std::ostream& out);
    ~StatePoller();
    StatePoller(const StatePoller&) = delete;
    StatePoller& operator=(const StatePoller&) = delete;

    // Reads the list every interval until Finish.
    void Start(std::chrono::milliseconds interval);
    // Stops reading and prints what the last read finds.
    void Finish();

  private:
    void PollOnce();

    const std::string url_;
    const int64_t since_ms_;
    std::ostream& out_;
    size_t printed_ = 0;
    bool current_ = false;  // the list is that of this run

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kodrun::client

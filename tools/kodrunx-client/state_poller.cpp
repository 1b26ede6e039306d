/*
 * Polls a service's state list from a background thread and writes its entries as lines. Start
 * launches the thread, which reads at once and then after each interval; Finish stops it, joins it
 * and reads one last time on the caller's thread. mutex_ guards only stopping_: printed_ and
 * current_ need no lock because PollOnce runs on the worker until the join and on the caller after
 * it.
 */
#include "kodrunx-client/state_poller.hpp"

#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/http_client.hpp"
#include "framework/progress_reporter.hpp"

namespace kodrun::client {
namespace {

// Limits how long one read may block, and with it how long Finish can be held up by a read in
// progress.
constexpr std::chrono::seconds kReadLimit{5};

std::vector<framework::StateStruct> ReadStates(const std::string& url) {
    std::vector<framework::StateStruct> states;
    auto answer = HttpGet(url, {}, kReadLimit);
    if (!answer || answer->Status != 200) return states;  // the next read tries again
    const auto body = nlohmann::json::parse(answer->Body, nullptr, false);
    if (!body.is_object() || !body.contains("Result") || !body["Result"].is_array()) return states;
    for (const auto& item : body["Result"]) {
        if (!item.is_object()) continue;
        // A field that is missing or of the wrong type keeps its default; the entry still counts,
        // so positions in the list stay aligned with printed_.
        framework::StateStruct state;
        if (auto at = item.find("Timestamp"); at != item.end() && at->is_number_integer())
            state.Timestamp = *at;
        if (auto at = item.find("Message"); at != item.end() && at->is_string()) state.Message = *at;
        if (auto at = item.find("Error"); at != item.end() && at->is_string()) state.Error = *at;
        states.push_back(std::move(state));
    }
    return states;
}

}  // namespace

StatePoller::StatePoller(std::string service, int64_t since_ms, std::ostream& out)
    : url_(std::move(service) + "/v1/external/generate/state"), since_ms_(since_ms), out_(out) {}

StatePoller::~StatePoller() {
    // After Finish the thread is no longer joinable, so this does not poll a second time.
    // Destroying a joinable std::thread would terminate the program.
    if (thread_.joinable()) Finish();
}

void StatePoller::Start(std::chrono::milliseconds interval) {
    thread_ = std::thread([this, interval] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            // Released during the HTTP read so that Finish can set stopping_ without waiting for
            // the network.
            lock.unlock();
            PollOnce();
            lock.lock();
            // The predicate catches a stop requested during PollOnce, when nobody was waiting to
            // be notified; the wait then returns at once.
            wake_.wait_for(lock, interval, [this] { return stopping_; });
        }
    });
}

void StatePoller::Finish() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    PollOnce();
}

void StatePoller::PollOnce() {
    const auto states = ReadStates(url_);
    if (!current_) {
        // With since_ms_ at 5000, a list whose first state is stamped 4000 is ignored. Once a list
        // has been accepted, this test is not repeated.
        if (states.empty() || states.front().Timestamp < since_ms_) return;
        current_ = true;
    }
    if (states.size() < printed_) printed_ = 0;  // started afresh by a later generation
    for (size_t i = printed_; i < states.size(); ++i) out_ << framework::StateLine(states[i]) << std::endl;
    printed_ = states.size();
}

}  // namespace kodrun::client

/*
 * Connects callers to a hub thread and gives each subscription a thread of its own. A published
 * value goes as a command to the hub, which hands it to the queue of each subscriber; the
 * subscription's task takes it there and runs the callback. Request builds an answer path from the
 * same parts: a temporary queue under a generated topic, which the responder's task publishes to.
 * The subscriptions_ list exists so that finished tasks can be joined on the next Start and the
 * remaining ones in the destructor.
 */
#include "framework/event_emitter.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>
#include <utility>

#include <fmt/format.h>

#include "framework/event_emitter_hub.hpp"
#include "framework/event_emitter_queue.hpp"
#include "framework/logger.hpp"

namespace kodrun::framework {
namespace detail {

// Ties a queue to the thread that empties it. The finished flag is shared with that thread because
// a detached task can outlive this record.
struct Subscription {
    std::shared_ptr<SubscriberQueue> queue;
    std::thread task;  // none for the answer queue of a Request
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace detail

namespace {

// The same worker and seed serve each emitter. The ids become topics in the emitter's own hub, so
// they need not differ between emitters.
constexpr int kIdWorker = 1;
constexpr uint32_t kIdSeed = 2342;

// Set in subscription tasks: the hub may be waiting for this very thread, so nothing here waits for it.
thread_local bool in_subscription_task = false;

// Matches the exact stored type; a pointer to a Reply counts as an ordinary value.
bool IsReply(const std::any& value) {
    return value.type() == typeid(Reply);
}

// The text of the exception being handled.
std::string CurrentExceptionText() {
    try {
        // Rethrows to find the type, so this may run only while an exception is being handled;
        // otherwise the bare throw ends the process.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception of unknown type";
    }
}

// Call it from a catch block only, since the text comes from CurrentExceptionText.
void LogThrown(const std::shared_ptr<Logger>& log, const std::string& topic, bool responder) {
    const std::string line = fmt::format("{} of topic '{}' threw: {}", responder ? "responder" : "subscriber",
                                         topic, CurrentExceptionText());
    if (log) {
        log->Error(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

// Body of a subscription's thread. All arguments are its own copies, so it needs neither the
// Subscription nor the emitter to stay alive. It loops until the queue closes, or after one value
// with `once`.
void RunSubscriptionTask(std::shared_ptr<detail::SubscriberQueue> queue,
                         std::shared_ptr<std::atomic<bool>> finished, bool once, std::string topic,
                         EventEmitter::Callback callback, EventEmitter::Responder responder,
                         std::shared_ptr<detail::Hub> hub, std::shared_ptr<Logger> log) {
    // Set before the first callback can run, so that EventEmitter::Publish called from it does not
    // wait.
    in_subscription_task = true;
    std::any value;
    while (queue->Take(value) == detail::SubscriberQueue::TakeStatus::Value) {
        try {
            if (responder) {
                if (IsReply(value)) {
                    const auto& request = std::any_cast<const Reply&>(value);
                    // Must not wait: the hub may already be blocked handing this queue its next
                    // value, and only this thread can take it.
                    hub->Publish(request.Reply, responder(request.Payload), false);
                }
            } else if (!IsReply(value)) {
                callback(value);
            }
        } catch (...) {
            // A callback that throws loses this one value; the subscription goes on.
            LogThrown(log, topic, responder != nullptr);
        }
        // Reached for a skipped Reply and after a throw as well, so a once-subscription is used up
        // by whatever came first.
        if (once) break;
    }
    // From here on the hub's hand-overs to this queue fail, and it drops the entry instead of
    // blocking on a task that has ended.
    queue->Close();
    // Drop the callback here, in its own task, before the emitter may join it.
    callback = nullptr;
    responder = nullptr;
    // Last step, so that a join made after seeing the flag has next to nothing left to wait for.
    finished->store(true);
}

}  // namespace

std::shared_ptr<EventEmitter> EventEmitter::NewEventEmitter(std::shared_ptr<Logger> log) {
    auto ids = ShortIdGenerator::Create(kIdWorker, kShortIdAlphabet, kIdSeed);
    if (!ids) {
        // None of the arguments comes from the caller, so a failure here is treated as fatal.
        std::fprintf(stderr, "%s\n", ids.error().text.c_str());
        std::abort();
    }
    // The constructor is private, which rules out make_shared.
    return std::shared_ptr<EventEmitter>(new EventEmitter(std::move(*ids), std::move(log)));
}

EventEmitter::EventEmitter(ShortIdGenerator ids, std::shared_ptr<Logger> log)
    : hub_(std::make_shared<detail::Hub>()), ids_(std::move(ids)), log_(std::move(log)) {
    // The thread holds its own reference to the hub rather than using the emitter.
    hub_thread_ = std::thread([hub = hub_] { hub->Run(); });
}

EventEmitter::~EventEmitter() {
    // Comes first, so that no further command starts; one already blocked in a hand-over is freed
    // by the closing of the queues, and only then can the hub thread be joined.
    hub_->Stop();
    std::vector<std::shared_ptr<detail::Subscription>> all;
    {
        std::lock_guard lock(subscriptions_mutex_);
        all.swap(subscriptions_);
    }
    // Closing every queue releases the hub from a hand-over and every task from its wait.
    for (const auto& subscription : all) subscription->queue->Close();
    hub_thread_.join();
    for (const auto& subscription : all) {
        // The answer queue of a Request has no thread to join.
        if (!subscription->task.joinable()) continue;
        // Dropped from inside one of its own callbacks: that task ends by itself once the callback returns.
        if (subscription->task.get_id() == std::this_thread::get_id()) {
            subscription->task.detach();
        } else {
            subscription->task.join();
        }
    }
}

StopSignal EventEmitter::Subscribe(const std::string& topic, Callback callback) {
    return Start(topic, Kind::Every, std::move(callback), nullptr);
}

StopSignal EventEmitter::SubscribeOnce(const std::string& topic, Callback callback) {
    return Start(topic, Kind::Once, std::move(callback), nullptr);
}

StopSignal EventEmitter::Listen(const std::string& topic, Responder responder) {
    return Start(topic, Kind::Answer, nullptr, std::move(responder));
}

// Common path of the three kinds of subscription. The subscribe command is posted before this
// returns, so a value the caller publishes afterwards is queued behind it and finds the
// subscriber.
StopSignal EventEmitter::Start(const std::string& topic, Kind kind, Callback callback, Responder responder) {
    // Clears out ended tasks on each new subscription, which keeps the list from growing with
    // used-up ones.
    JoinFinishedTasks();
    auto subscription = std::make_shared<detail::Subscription>();
    subscription->queue = std::make_shared<detail::SubscriberQueue>();
    hub_->Subscribe(topic, subscription->queue, kind == Kind::Once);
    subscription->task =
        std::thread(RunSubscriptionTask, subscription->queue, subscription->finished, kind == Kind::Once,
                    topic, std::move(callback), std::move(responder), hub_, log_);
    Register(subscription);
    return StopSignal(subscription);
}

void EventEmitter::Unsubscribe(const StopSignal& stop) {
    // A copy: once the queue closes, the caller's signal may go away under us.
    std::shared_ptr<detail::Subscription> subscription = stop.subscription_;
    if (!subscription || subscription->queue->Closed()) return;
    // Closed before the command is posted: the hub may be blocked on this very queue and would
    // otherwise not get to the command. A callback already running is not waited for.
    subscription->queue->Close();
    hub_->Unsubscribe(subscription->queue);
}

void EventEmitter::Publish(const std::string& topic, std::any value) {
    hub_->Publish(topic, std::move(value), !in_subscription_task);
}

void EventEmitter::PublishTry(const std::string& topic, std::any value) {
    hub_->TryPublish(topic, std::move(value));
}

// With Request("sum", 2, 100ms) the hub delivers Reply{"sum", id, 2}; the Listen task publishes
// responder(2) on topic id, and Take returns that value. Without a responder the 100 ms run out
// and the error is "Timeout".
Result<std::any> EventEmitter::Request(const std::string& topic, std::any payload,
                                       std::chrono::milliseconds limit) {
    // Fixed before anything else, so the limit covers the whole exchange.
    auto deadline = std::chrono::steady_clock::now() + limit;
    auto id = ids_.Generate();
    if (!id) return fail(id.error());
    auto answers = std::make_shared<detail::Subscription>();
    answers->queue = std::make_shared<detail::SubscriberQueue>();
    // Registered so that the destructor closes this queue too and a waiting Request wakes up.
    Register(answers);
    hub_->Subscribe(*id, answers->queue, false);
    // Queued behind the subscription, so the answer finds its queue; never waits for the hub.
    hub_->Publish(topic, Reply{topic, *id, std::move(payload)}, false);

    std::any answer;
    auto status = answers->queue->Take(answer, deadline);
    // An answer arriving later finds no open queue and is dropped.
    Unsubscribe(StopSignal(answers));
    // JoinFinishedTasks removes only entries with a thread, so this one has to be taken out here.
    Deregister(answers);
    if (status == detail::SubscriberQueue::TakeStatus::TimedOut) return fail(ErrorKind::Timeout, "Timeout");
    if (status == detail::SubscriberQueue::TakeStatus::Closed) return std::any{};
    return answer;
}

void EventEmitter::Register(const std::shared_ptr<detail::Subscription>& subscription) {
    std::lock_guard lock(subscriptions_mutex_);
    subscriptions_.push_back(subscription);
}

void EventEmitter::Deregister(const std::shared_ptr<detail::Subscription>& subscription) {
    std::lock_guard lock(subscriptions_mutex_);
    std::erase(subscriptions_, subscription);
}

void EventEmitter::JoinFinishedTasks() {
    std::vector<std::shared_ptr<detail::Subscription>> finished;
    {
        std::lock_guard lock(subscriptions_mutex_);
        std::erase_if(subscriptions_, [&](const auto& subscription) {
            bool done = subscription->task.joinable() && subscription->finished->load();
            if (done) finished.push_back(subscription);
            return done;
        });
    }
    // Joined after the lock is released, so other users of the list are not held up by an ending
    // thread.
    for (const auto& subscription : finished) {
        if (subscription->task.get_id() == std::this_thread::get_id()) {
            subscription->task.detach();
        } else {
            subscription->task.join();
        }
    }
}

}  // namespace kodrun::framework

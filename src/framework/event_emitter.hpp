#pragma once
// The in-process event bus: values published under text topics reach the callbacks subscribed to them,
// and Request asks a Listen responder for an answer within a time limit.
//
// Delivery is a rendezvous: a publish hands its value to each subscriber in turn and waits until each has
// taken it, so a slow callback delays the publishers of its topic. Callbacks run in their subscription's own
// task, one value at a time, in publication order. From inside a callback every operation returns without
// waiting for the hub (a publish there is queued behind the current one), so a callback may publish,
// subscribe, unsubscribe itself or drop the emitter without deadlock.
#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/result.hpp"
#include "framework/short_id.hpp"

namespace kodrun::framework {

class Logger;

namespace detail {
class Hub;
class SubscriberQueue;
struct Subscription;
}  // namespace detail

// What Request publishes: subscribers skip it, Listen answers it on the `Reply` topic.
struct Reply {
    std::string Topic;
    std::string Reply;
    std::any Payload;
};

// Ends a subscription through EventEmitter::Unsubscribe. An empty one stands for no subscription.
class StopSignal {
  public:
    StopSignal() = default;
    explicit operator bool() const { return subscription_ != nullptr; }

  private:
    friend class EventEmitter;
    explicit StopSignal(std::shared_ptr<detail::Subscription> subscription)
        : subscription_(std::move(subscription)) {}
    std::shared_ptr<detail::Subscription> subscription_;
};

class EventEmitter {
  public:
    using Callback = std::function<void(const std::any&)>;
    using Responder = std::function<std::any(const std::any&)>;

    // What a callback or responder throws is logged at error level through `log` (standard error when
    // there is none) and costs only the value at hand.
    static std::shared_ptr<EventEmitter> NewEventEmitter(std::shared_ptr<Logger> log = nullptr);
    // Stops the hub and every subscription task; a callback running at that moment is left to finish.
    ~EventEmitter();
    EventEmitter(const EventEmitter&) = delete;
    EventEmitter& operator=(const EventEmitter&) = delete;

    // Every value published on the topic, except Reply records.
    StopSignal Subscribe(const std::string& topic, Callback callback);
    // The first value published on the topic; when that is a Reply record, the callback is never called.
    StopSignal SubscribeOnce(const std::string& topic, Callback callback);
    // Answers every Reply record published on the topic with the responder's result; ignores other values.
    StopSignal Listen(const std::string& topic, Responder responder);
    // Ends the subscription; a signal already used, or empty, is left alone.
    void Unsubscribe(const StopSignal& stop);

    // Waits until every subscriber of the topic has taken the value (not when called from a callback).
    void Publish(const std::string& topic, std::any value);
    // Reaches only the subscribers waiting at this moment; the others miss the value. Never waits.
    void PublishTry(const std::string& topic, std::any value);

    // The responder's answer, or the error "Timeout" (of kind Timeout) after `limit`. An empty value (and no
    // error) when the emitter shuts down first.
    Result<std::any> Request(const std::string& topic, std::any payload, std::chrono::milliseconds limit);

  private:
    enum class Kind { Every, Once, Answer };

    EventEmitter(ShortIdGenerator ids, std::shared_ptr<Logger> log);
    StopSignal Start(const std::string& topic, Kind kind, Callback callback, Responder responder);
    void Register(const std::shared_ptr<detail::Subscription>& subscription);
    void Deregister(const std::shared_ptr<detail::Subscription>& subscription);
    void JoinFinishedTasks();

    std::shared_ptr<detail::Hub> hub_;
    std::thread hub_thread_;
    ShortIdGenerator ids_;
    std::shared_ptr<Logger> log_;
    std::mutex subscriptions_mutex_;
    std::vector<std::shared_ptr<detail::Subscription>> subscriptions_;
};

}  // namespace kodrun::framework

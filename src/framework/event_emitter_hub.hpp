#pragma once
// The hub behind the event emitter: one thread carries out subscribe, publish and unsubscribe commands one
// at a time, in the order they were posted.
#include <any>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/event_emitter_queue.hpp"

namespace kodrun::framework::detail {

struct Completion;

class Hub {
  public:
    void Subscribe(const std::string& topic, std::shared_ptr<SubscriberQueue> queue, bool once);
    // Removes the queue from every topic.
    void Unsubscribe(std::shared_ptr<SubscriberQueue> queue);
    // Hands the value to every queue of the topic in turn. With `wait`, returns once all have taken it.
    void Publish(const std::string& topic, std::any value, bool wait);
    // Hands the value only to the queues whose subscriber waits at that moment; never waits.
    void TryPublish(const std::string& topic, std::any value);

    // The hub's own thread runs this until Stop.
    void Run();
    // Run returns after the command at hand; later commands are dropped and their waiters released. A
    // command at hand blocked on a queue ends when that queue closes.
    void Stop();

  private:
    enum class Kind { Subscribe, SubscribeOnce, Unsubscribe, Publish, TryPublish };
    struct Command {
        Kind kind;
        std::string topic;
        std::shared_ptr<SubscriberQueue> queue;
        std::any value;
        std::shared_ptr<Completion> done;
    };
    struct Entry {
        std::shared_ptr<SubscriberQueue> queue;
        bool once;
    };

    void Post(Command command);
    void Execute(Command& command);
    void Deliver(const std::string& topic, const std::any& value, bool try_only);
    void Remove(const std::string& topic, const SubscriberQueue* queue);

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Command> commands_;
    bool stopping_ = false;
    // Touched by the hub's thread only.
    std::unordered_map<std::string, std::vector<Entry>> topics_;
};

}  // namespace kodrun::framework::detail

/*
 * Carries out the emitter's commands one by one on the thread that calls Run. The public methods
 * only wrap their arguments in a Command for Post; a waiting Publish also blocks on a Completion
 * shared with its command. Execute changes the topic table or lets Deliver offer the value to each
 * queue. Stop empties the command list and releases the waiters, so a Publish does not hang on a
 * hub that has ended.
 */
#include "framework/event_emitter_hub.hpp"

#include <algorithm>
#include <utility>

namespace kodrun::framework::detail {

// Released when the command is carried out or dropped.
struct Completion {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;

    void Signal() {
        std::lock_guard lock(mutex);
        // Set under the mutex and kept, so a Wait that begins after the signal returns at once.
        done = true;
        changed.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return done; });
    }
};

void Hub::Subscribe(const std::string& topic, std::shared_ptr<SubscriberQueue> queue, bool once) {
    Post({once ? Kind::SubscribeOnce : Kind::Subscribe, topic, std::move(queue), {}, nullptr});
}

void Hub::Unsubscribe(std::shared_ptr<SubscriberQueue> queue) {
    Post({Kind::Unsubscribe, {}, std::move(queue), {}, nullptr});
}

void Hub::Publish(const std::string& topic, std::any value, bool wait) {
    // Shared between the caller and the command, because either may let go of it first.
    auto done = wait ? std::make_shared<Completion>() : nullptr;
    Post({Kind::Publish, topic, nullptr, std::move(value), done});
    if (done) done->Wait();
}

void Hub::TryPublish(const std::string& topic, std::any value) {
    Post({Kind::TryPublish, topic, nullptr, std::move(value), nullptr});
}

void Hub::Post(Command command) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            commands_.push_back(std::move(command));
            posted_.notify_one();
            return;
        }
    }
    // The hub has stopped and the command is dropped, so its waiter must be released here.
    if (command.done) command.done->Signal();
}

// Takes the pending commands out under the lock and signals their waiters after releasing it.
void Hub::Stop() {
    std::deque<Command> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(commands_);
        posted_.notify_all();
    }
    for (auto& command : dropped) {
        if (command.done) command.done->Signal();
    }
}

void Hub::Run() {
    while (true) {
        Command command;
        {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [&] { return stopping_ || !commands_.empty(); });
            // Tested before the command list, so stopping wins over work still queued.
            if (stopping_) return;
            command = std::move(commands_.front());
            commands_.pop_front();
        }
        // Runs without mutex_, so commands can still be posted while a hand-over blocks; a
        // callback that publishes depends on this.
        Execute(command);
        if (command.done) command.done->Signal();
    }
}

void Hub::Execute(Command& command) {
    switch (command.kind) {
        case Kind::Subscribe:
        case Kind::SubscribeOnce: {
            // An Unsubscribe may have closed the queue before its subscription got its turn.
            if (command.queue->Closed()) return;
            auto& entries = topics_[command.topic];
            // A queue stands at most once under a topic, otherwise it would be handed each value
            // twice.
            bool known = std::any_of(entries.begin(), entries.end(),
                                     [&](const Entry& e) { return e.queue == command.queue; });
            if (!known) entries.push_back({command.queue, command.kind == Kind::SubscribeOnce});
            return;
        }
        case Kind::Unsubscribe: {
            // The names are copied first, because Remove can erase a topic and would invalidate
            // the iteration over topics_.
            std::vector<std::string> topics;
            for (const auto& [topic, entries] : topics_) topics.push_back(topic);
            for (const auto& topic : topics) Remove(topic, command.queue.get());
            command.queue->Close();
            return;
        }
        case Kind::Publish:
        case Kind::TryPublish:
            Deliver(command.topic, command.value, command.kind == Kind::TryPublish);
            return;
    }
}

void Hub::Deliver(const std::string& topic, const std::any& value, bool try_only) {
    auto found = topics_.find(topic);
    if (found == topics_.end()) return;
    // A copy, since Remove changes or erases the original vector during the loop.
    std::vector<Entry> entries = found->second;
    for (const Entry& entry : entries) {
        // A try that fails only because the subscriber is busy leaves the entry in place; a
        // failure on a closed queue removes it.
        bool taken = try_only ? entry.queue->TryHand(value) : entry.queue->Hand(value);
        // A once-queue is closed by its own task after its value, so the value is never cut off here.
        if ((taken && entry.once) || (!taken && entry.queue->Closed())) Remove(topic, entry.queue.get());
    }
}

void Hub::Remove(const std::string& topic, const SubscriberQueue* queue) {
    auto found = topics_.find(topic);
    if (found == topics_.end()) return;
    auto& entries = found->second;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [queue](const Entry& e) { return e.queue.get() == queue; }),
                  entries.end());
    // Drops topics without subscribers, so the one-time answer topics of Request do not pile up.
    if (entries.empty()) topics_.erase(found);
}

}  // namespace kodrun::framework::detail

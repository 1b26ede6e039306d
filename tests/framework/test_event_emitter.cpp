#include "framework/event_emitter.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/clock.hpp"
#include "framework/logger.hpp"
#include "framework/short_id.hpp"

namespace kodrun::framework {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 10s;

// The values a callback saw, awaitable.
class Collector {
  public:
    void Add(int value) {
        std::lock_guard lock(mutex_);
        values_.push_back(value);
        changed_.notify_all();
    }
    // True once at least `count` values are in, so there may be more; false when kPatience runs
    // out.
    bool WaitForCount(size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return values_.size() >= count; });
    }
    // Returns a copy, so the caller compares without holding the lock.
    std::vector<int> Values() {
        std::lock_guard lock(mutex_);
        return values_;
    }
    // The callback keeps a plain pointer to this collector, which must outlive the deliveries. A
    // value that is not an int throws std::bad_any_cast and is not recorded.
    EventEmitter::Callback Callback() {
        return [this](const std::any& value) { Add(std::any_cast<int>(value)); };
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> values_;
};

// A one-way door between threads.
class Gate {
  public:
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // The gate stays open, so a Wait that comes after Open returns true at once. False after
    // kPatience keeps a broken test from hanging.
    bool Wait() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

TEST(EventEmitter, SubscribersGetEveryValueInOrderButNoReplyRecords) {
    Collector first, second;
    {
        auto bus = EventEmitter::NewEventEmitter();
        bus->Publish("t", 0);  // nobody listens yet: returns at once
        bus->Subscribe("t", first.Callback());
        bus->Subscribe("t", second.Callback());
        bus->Subscribe("other", [](const std::any&) { FAIL() << "wrong topic"; });
        bus->Publish("t", 1);
        // Replies are mixed in between the plain values, by both ways of publishing. Had a
        // subscriber been called for one, the int cast would have thrown.
        bus->Publish("t", Reply{"t", "answer-topic", 5});
        bus->Publish("t", 2);
        bus->PublishTry("t", Reply{"t", "answer-topic", 6});
        bus->Publish("t", 3);
    }  // destruction waits for callbacks in progress
    EXPECT_EQ(first.Values(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(second.Values(), (std::vector<int>{1, 2, 3}));
}

TEST(EventEmitter, PublishWaitsUntilTheSubscriberTakesTheValue) {
    // The gate and the collector are declared before the bus, so they are destroyed after it; the
    // callback uses both.
    Gate release;
    Collector seen;
    auto bus = EventEmitter::NewEventEmitter();
    bus->Subscribe("t", [&](const std::any& value) {
        seen.Add(std::any_cast<int>(value));
        release.Wait();
    });
    bus->Publish("t", 1);
    ASSERT_TRUE(seen.WaitForCount(1));
    // The callback still holds value 1, so the next value cannot be handed over.
    auto second = std::async(std::launch::async, [&] { bus->Publish("t", 2); });
    // Here the timeout is the wanted result: after 100 ms the publisher is still waiting.
    EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);
    release.Open();
    EXPECT_EQ(second.wait_for(kPatience), std::future_status::ready);
    EXPECT_TRUE(seen.WaitForCount(2));
}

TEST(EventEmitter, TryPublishIsLostForABusySubscriber) {
    Collector seen;
    Gate release;
    {
        auto bus = EventEmitter::NewEventEmitter();
        bus->Subscribe("t", [&](const std::any& value) {
            seen.Add(std::any_cast<int>(value));
            // Only value 1 holds the callback, which makes the subscriber busy for exactly the
            // try-publish.
            if (std::any_cast<int>(value) == 1) release.Wait();
        });
        bus->Publish("t", 1);
        ASSERT_TRUE(seen.WaitForCount(1));
        bus->PublishTry("t", 2);  // must not wait for the busy callback
        bus->Publish("idle", 0);  // nobody on this topic: the hub has dealt with the try-publish by now
        release.Open();
        // Waits until the subscriber is free again. Had value 2 been queued and not lost, it would
        // have arrived before 3.
        bus->Publish("t", 3);
    }
    EXPECT_EQ(seen.Values(), (std::vector<int>{1, 3}));
}

TEST(EventEmitter, SubscribeOnceTakesOnlyTheFirstValueAndNeverAReplyRecord) {
    Collector once, skipped_reply, sentinel;
    {
        auto bus = EventEmitter::NewEventEmitter();
        bus->SubscribeOnce("a", once.Callback());
        bus->Publish("a", 1);
        bus->Publish("a", 2);

        // The reply record uses up the single delivery without reaching the callback: the 7 that
        // follows is not seen either. The second subscriber on the topic shows that 7 was really
        // delivered.
        bus->SubscribeOnce("b", skipped_reply.Callback());
        bus->Subscribe("b", sentinel.Callback());
        bus->Publish("b", Reply{"b", "nobody", 9});
        bus->Publish("b", 7);
    }
    EXPECT_EQ(once.Values(), (std::vector<int>{1}));
    EXPECT_TRUE(skipped_reply.Values().empty());
    EXPECT_EQ(sentinel.Values(), (std::vector<int>{7}));
}

TEST(EventEmitter, RequestGetsTheListenersAnswer) {
    Collector plain_values;
    {
        auto bus = EventEmitter::NewEventEmitter();
        bus->Listen("sum", [](const std::any& payload) { return std::any(std::any_cast<int>(payload) + 1); });
        // Shares the topic with the listener but must not see the requests 40 to 42, only the
        // plain 5.
        bus->Subscribe("sum", plain_values.Callback());
        for (int i = 0; i < 3; ++i) {
            auto answer = bus->Request("sum", 40 + i, kPatience);
            ASSERT_TRUE(answer) << answer.error().text;
            EXPECT_EQ(std::any_cast<int>(*answer), 41 + i);
        }
        bus->Publish("sum", 5);  // not a request: the listener ignores it, the subscriber gets it
    }
    EXPECT_EQ(plain_values.Values(), (std::vector<int>{5}));
}

TEST(EventEmitter, RequestWithoutListenerTimesOut) {
    auto bus = EventEmitter::NewEventEmitter();
    // A subscriber is not a listener: it gives no answer, so the request has to run into its time
    // limit.
    bus->Subscribe("nobody-answers", [](const std::any&) {});
    auto started = std::chrono::steady_clock::now();
    auto answer = bus->Request("nobody-answers", 1, 100ms);
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text, "Timeout");
    EXPECT_EQ(answer.error().kind, ErrorKind::Timeout);
    EXPECT_GE(took, 100ms);
    // Wide enough for a slow machine, yet it still catches a wait that ignores the 100 ms.
    EXPECT_LT(took, 5s);
}

TEST(EventEmitter, WhatACallbackThrowsIsLoggedAndDeliveryGoesOn) {
    namespace fs = std::filesystem;
    const fs::path file =
        fs::temp_directory_path() / ("kodrun_bus_" + std::to_string(std::random_device{}()) + ".log");
    auto log = Logger::NewLogger(file.string(), "info", 10, 3, 28);
    ASSERT_TRUE(log) << log.error().text;
    Collector seen;
    {
        auto bus = EventEmitter::NewEventEmitter(*log);
        bus->Subscribe("t", [&](const std::any& value) {
            const int n = std::any_cast<int>(value);
            if (n == 1) throw std::runtime_error("boom");
            if (n == 2) throw 2;
            seen.Add(n);
        });
        bus->Listen("ask", [](const std::any&) -> std::any { throw std::logic_error("no answer"); });
        bus->Publish("t", 1);
        bus->Publish("t", 2);
        bus->Publish("ask", Reply{"ask", "nobody", 0});  // returns once the listener has taken it
        bus->Publish("t", 3);
        ASSERT_TRUE(seen.WaitForCount(1));
    }
    // The bus is gone, so every task has finished its line.
    EXPECT_EQ(seen.Values(), (std::vector<int>{3}));

    std::vector<std::pair<std::string, std::string>> logged;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const auto entry = nlohmann::json::parse(line);
        logged.emplace_back(entry["level"], entry["msg"]);
    }
    in.close();
    // Windows removes no file that is still open.
    log->reset();
    fs::remove(file);
    // The subscriber's lines are in order; the responder runs in its own task, so its line may come anywhere.
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (std::vector<std::pair<std::string, std::string>>{
                          {"error", "responder of topic 'ask' threw: no answer"},
                          {"error", "subscriber of topic 't' threw: an exception of unknown type"},
                          {"error", "subscriber of topic 't' threw: boom"},
                      }));
}

TEST(EventEmitter, UnsubscribeEndsDeliveryAndTwiceIsHarmless) {
    Collector seen;
    {
        auto bus = EventEmitter::NewEventEmitter();
        StopSignal stop = bus->Subscribe("t", seen.Callback());
        bus->Publish("t", 1);
        // Makes sure value 1 has been delivered before the subscription ends; otherwise the result
        // could be empty.
        ASSERT_TRUE(seen.WaitForCount(1));
        bus->Unsubscribe(stop);
        bus->Unsubscribe(stop);
        // A default-made signal belongs to no subscription and must be accepted all the same.
        bus->Unsubscribe(StopSignal{});
        bus->Publish("t", 2);  // must not wait for the subscriber that has gone
    }
    EXPECT_EQ(seen.Values(), (std::vector<int>{1}));
}

TEST(EventEmitter, CallbacksMayPublishIntoTheirOwnTopicWithoutDeadlock) {
    auto bus = EventEmitter::NewEventEmitter();
    Collector chain;
    // The bus owns the callback, so a shared_ptr captured in it would keep the bus alive through
    // itself.
    std::weak_ptr<EventEmitter> weak_bus = bus;
    bus->Subscribe("ping", [&](const std::any& value) {
        int n = std::any_cast<int>(value);
        chain.Add(n);
        // Twice into its own topic: both go behind the value being delivered.
        if (n < 6) {
            weak_bus.lock()->Publish("ping", n + 1);
            weak_bus.lock()->Publish("ping", n + 100);
        }
    });
    bus->Publish("ping", 0);
    // Values 0 to 5 each publish n + 1 and n + 100; 6 and above publish nothing. That makes 0 to 6
    // and 100 to 105, so 7 + 6 = 13 deliveries.
    ASSERT_TRUE(chain.WaitForCount(13));
}

TEST(EventEmitter, UnsubscribeFromInsideItsOwnCallback) {
    Collector seen;
    StopSignal stop;
    Gate stop_known;
    {
        auto bus = EventEmitter::NewEventEmitter();
        std::weak_ptr<EventEmitter> weak_bus = bus;
        // `stop` is captured by reference and gets its value only when Subscribe returns. The gate
        // puts that assignment before the callback's use of it.
        stop = bus->Subscribe("t", [&, weak_bus](const std::any& value) {
            stop_known.Wait();
            seen.Add(std::any_cast<int>(value));
            weak_bus.lock()->Unsubscribe(stop);
        });
        stop_known.Open();
        bus->Publish("t", 1);
        ASSERT_TRUE(seen.WaitForCount(1));
        // Must neither reach the callback nor wait for the subscriber that removed itself.
        bus->Publish("t", 2);
    }
    EXPECT_EQ(seen.Values(), (std::vector<int>{1}));
}

TEST(EventEmitter, DroppingTheLastReferenceInsideACallbackDoesNotHang) {
    struct Shared {
        std::shared_ptr<EventEmitter> last_holder;
        Gate main_let_go;
        Gate destroyed;
    };
    // The callback owns the shared state too, so the gates still exist if the test function
    // returns while the callback is finishing.
    auto shared = std::make_shared<Shared>();
    auto bus = EventEmitter::NewEventEmitter();
    shared->last_holder = bus;
    bus->Subscribe("t", [shared](const std::any&) {
        // Waits until the test has dropped its own reference, so that the reset below releases the
        // last one.
        shared->main_let_go.Wait();
        shared->last_holder.reset();  // runs the destructor in this very task
        shared->destroyed.Open();
    });
    bus->Publish("t", 1);
    bus.reset();
    shared->main_let_go.Open();
    EXPECT_TRUE(shared->destroyed.Wait());
}

TEST(ShortId, IdsAreUniqueAcrossThreadsAndWithAStoppedClock) {
    FixedClock stopped(std::chrono::system_clock::now());
    // One round with the default clock, one with a clock that stands still, where the time cannot
    // tell two ids apart. The casts give both list elements the same type.
    for (const Clock* clock : {static_cast<const Clock*>(nullptr), static_cast<const Clock*>(&stopped)}) {
        SetClock(clock);
        auto generator = ShortIdGenerator::Create(1, kShortIdAlphabet, 2342);
        ASSERT_TRUE(generator) << generator.error().text;
        std::mutex mutex;
        std::set<std::string> ids;
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t) {
            workers.emplace_back([&] {
                for (int i = 0; i < 2000; ++i) {
                    auto id = generator->Generate();
                    ASSERT_TRUE(id);
                    ASSERT_LE(id->size(), 12u);
                    ASSERT_EQ(id->find_first_not_of(kShortIdAlphabet), std::string::npos) << *id;
                    ASSERT_EQ(id->back(), '1');  // the worker's digit
                    // Only the insertion is locked. Generate runs outside, so the four threads
                    // really compete for ids.
                    std::lock_guard lock(mutex);
                    ids.insert(*id);
                }
            });
        }
        for (auto& worker : workers) worker.join();
        // 4 threads times 2000 ids; a duplicate would leave the set smaller.
        EXPECT_EQ(ids.size(), 8000u);
    }
    // The clock is global and `stopped` ends with this test, so the default must be put back.
    SetClock(nullptr);
}

TEST(ShortId, RefusesAnUnfitAlphabetOrWorker) {
    EXPECT_FALSE(ShortIdGenerator::Create(1, "abc", 1));
    std::string doubled(kShortIdAlphabet);
    // Keeps the length right and makes one character appear twice, so that only the repetition can
    // be the reason for refusal.
    doubled[1] = doubled[0];
    EXPECT_FALSE(ShortIdGenerator::Create(1, doubled, 1));
    EXPECT_FALSE(ShortIdGenerator::Create(64, kShortIdAlphabet, 1));
}

}  // namespace
}  // namespace kodrun::framework

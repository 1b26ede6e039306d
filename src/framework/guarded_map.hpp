#pragma once
// A map with its own reader-writer lock; every operation holds the lock for its duration only, and no
// operation calls out while holding it.
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace kodrun::framework {

template <typename Key, typename Value>
class GuardedMap {
  public:
    std::optional<Value> Get(const Key& key) const {
        std::shared_lock lock(mutex_);
        auto it = map_.find(key);
        if (it == map_.end()) return std::nullopt;
        return it->second;
    }

    bool Contains(const Key& key) const {
        std::shared_lock lock(mutex_);
        return map_.count(key) != 0;
    }

    size_t Size() const {
        std::shared_lock lock(mutex_);
        return map_.size();
    }

    void Set(const Key& key, Value value) {
        std::unique_lock lock(mutex_);
        map_[key] = std::move(value);
    }

    // Stores value only when the key is absent; true when it was stored.
    bool Insert(const Key& key, Value value) {
        std::unique_lock lock(mutex_);
        return map_.emplace(key, std::move(value)).second;
    }

    std::optional<Value> Remove(const Key& key) {
        std::unique_lock lock(mutex_);
        auto it = map_.find(key);
        if (it == map_.end()) return std::nullopt;
        Value value = std::move(it->second);
        map_.erase(it);
        return value;
    }

    // Runs change on the entry (created when absent) under the exclusive lock; change must not call out.
    template <typename Change>
    auto Update(const Key& key, Change&& change) {
        std::unique_lock lock(mutex_);
        return change(map_[key]);
    }

    // Runs change on the whole map under the exclusive lock; change must not call out.
    template <typename Change>
    auto UpdateAll(Change&& change) {
        std::unique_lock lock(mutex_);
        return change(map_);
    }

    std::map<Key, Value> Snapshot() const {
        std::shared_lock lock(mutex_);
        return map_;
    }

  private:
    mutable std::shared_mutex mutex_;
    std::map<Key, Value> map_;
};

}  // namespace kodrun::framework

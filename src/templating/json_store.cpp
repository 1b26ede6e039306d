#include "templating/json_store.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <numeric>
#include <utility>

#include "common/huge_pages.hpp"
#include "templating/key_table.hpp"

namespace kodrun::templating {
namespace {

// What the values inside a container carry as their owner: not empty, so that KeptAliveBy gives them the
// container's owner, but without a count to keep, so storing and copying them costs nothing.
const Owner& HeldByContainer() {
    static const char anchor = 0;
    static const Owner owner(Owner(), &anchor);
    return owner;
}

struct JsonList {
    const Value* items;
    std::size_t size;
};

// The values of an object, in the order of its shape's keys.
struct JsonMap {
    const JsonShape* shape;
    const Value* values;
};

const JsonList& AsList(const void* list) {
    return *static_cast<const JsonList*>(list);
}

const JsonMap& AsMap(const void* map) {
    return *static_cast<const JsonMap*>(map);
}

constexpr ListOps kJsonListOps{
    [](const void* list) { return AsList(list).size; },
    [](const void* list, std::size_t index, const Owner& owner, bool) {
        return AsList(list).items[index].KeptAliveBy(owner);
    },
};

constexpr MapOps kJsonMapOps{
    [](const void* map) { return AsMap(map).shape->keys.size(); },
    [](const void* map, std::string_view key, std::size_t hash, const Owner& owner, bool, Value& out) {
        const JsonMap& m = AsMap(map);
        const JsonShape& shape = *m.shape;
        const std::int32_t found = FindKey(shape.table, shape.slots, key, hash, [&shape](std::int32_t e) {
            return shape.keys[static_cast<std::size_t>(e)];
        });
        if (found < 0) return false;
        out = m.values[static_cast<std::size_t>(found)].KeptAliveBy(owner);
        return true;
    },
    [](const void* map, const Owner& owner, bool, MapEntries& out) {
        const JsonMap& m = AsMap(map);
        for (std::size_t e = 0; e < m.shape->keys.size(); ++e)
            out.emplace_back(m.shape->keys[e], m.values[e].KeptAliveBy(owner));
    },
};

std::size_t KeysHash(std::span<const std::string_view> keys) {
    std::size_t hash = keys.size();
    for (const std::string_view key : keys)
        hash ^= Value::KeyHash(key) + 0x9e3779b97f4a7c15 + (hash << 6) + (hash >> 2);
    return hash;
}

// The values of a document take a few times the bytes of its text; a first block of that size, backed by
// huge pages where it can be, saves most of the page faults of filling it.
std::size_t FirstBlockSize(std::size_t text_size) {
    return std::max<std::size_t>(std::size_t{64} << 10, text_size * 4);
}

bool StrictlyAscending(std::span<const std::string_view> keys) {
    return std::adjacent_find(keys.begin(), keys.end(), std::greater_equal<>()) == keys.end();
}

}  // namespace

void JsonStore::SortKeys(std::span<const std::string_view> keys) {
    order_.resize(keys.size());
    std::iota(order_.begin(), order_.end(), std::uint32_t{0});
    const auto by_key = [keys](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; };
    // Most objects have a few dozen keys, where inserting beats merging.
    constexpr std::size_t kInsertionSortLimit = 32;
    if (keys.size() > kInsertionSortLimit) {
        std::stable_sort(order_.begin(), order_.end(), by_key);
        return;
    }
    for (std::size_t i = 1; i < order_.size(); ++i) {
        const std::uint32_t moving = order_[i];
        std::size_t j = i;
        for (; j > 0 && by_key(moving, order_[j - 1]); --j) order_[j] = order_[j - 1];
        order_[j] = moving;
    }
}

JsonStore::JsonStore(std::string text)
    : text_(std::move(text)),
      first_block_(new std::byte[FirstBlockSize(text_.size())]),
      arena_(first_block_.get(), FirstBlockSize(text_.size())) {
    PreferHugePages(first_block_.get(), FirstBlockSize(text_.size()));
}

std::string_view JsonStore::Keep(std::string_view text) {
    const std::less<const char*> before;
    const char* begin = text_.data();
    if (!before(text.data(), begin) && !before(begin + text_.size(), text.data() + text.size())) return text;
    if (text.empty()) return {};
    char* copy = Allocate<char>(text.size());
    std::memcpy(copy, text.data(), text.size());
    return {copy, text.size()};
}

Value JsonStore::String(std::string_view text) {
    return Value::StringRef(Keep(text), HeldByContainer());
}

Value JsonStore::List(std::span<Value> items) {
    Value* stored = Allocate<Value>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) new (stored + i) Value(std::move(items[i]));
    auto* list = new (Allocate<JsonList>(1)) JsonList{stored, items.size()};
    return Value::ListRef(list, &kJsonListOps, HeldByContainer(), false);
}

void JsonStore::Clear() {
    arena_.release();
    shapes_.clear();
    last_shape_ = nullptr;
}

void JsonStore::LearnShape(std::span<const std::string_view> keys) {
    last_keys_.assign(keys.begin(), keys.end());
    if (StrictlyAscending(keys)) {
        order_.resize(keys.size());
        std::iota(order_.begin(), order_.end(), std::uint32_t{0});
    } else {
        SortKeys(keys);
    }
    // Of a key given twice, the last one stays: the stable order puts it last of its run.
    last_order_.clear();
    for (std::size_t i = 0; i < order_.size(); ++i) {
        if (i + 1 < order_.size() && keys[order_[i + 1]] == keys[order_[i]]) continue;
        last_order_.push_back(order_[i]);
    }
    order_.clear();
    for (const std::uint32_t from : last_order_) sorted_keys_.push_back(keys[from]);
    const std::size_t hash = KeysHash(sorted_keys_);
    const auto [first, end] = shapes_.equal_range(hash);
    last_shape_ = nullptr;
    for (auto known = first; known != end && !last_shape_; ++known) {
        if (std::ranges::equal(known->second->keys, sorted_keys_)) last_shape_ = known->second;
    }
    if (!last_shape_) last_shape_ = shapes_.emplace(hash, MakeShape(sorted_keys_))->second;
    sorted_keys_.clear();
}

const JsonShape* JsonStore::MakeShape(std::span<const std::string_view> sorted_keys) {
    auto* keys = Allocate<std::string_view>(sorted_keys.size());
    std::ranges::copy(sorted_keys, keys);
    const std::size_t slots = KeySlotCount(sorted_keys.size());
    KeySlot* table = Allocate<KeySlot>(slots);
    std::fill(table, table + slots, kEmptyKeySlot);
    for (std::size_t e = 0; e < sorted_keys.size(); ++e)
        PlaceKey(table, slots, Value::KeyHash(keys[e]), static_cast<std::int32_t>(e));
    return new (Allocate<JsonShape>(1)) JsonShape{{keys, sorted_keys.size()}, table, slots};
}

Value JsonStore::Map(std::span<const std::string_view> keys, std::span<Value> values) {
    // Objects of a list mostly repeat the keys of the one before, in the same order.
    if (!last_shape_ || !std::ranges::equal(keys, last_keys_)) LearnShape(keys);
    const std::size_t size = last_order_.size();
    Value* stored = Allocate<Value>(size);
    for (std::size_t e = 0; e < size; ++e) new (stored + e) Value(std::move(values[last_order_[e]]));
    auto* map = new (Allocate<JsonMap>(1)) JsonMap{last_shape_, stored};
    return Value::MapRef(map, &kJsonMapOps, HeldByContainer(), false);
}

Value JsonStore::Hold(const std::shared_ptr<JsonStore>& store, const Value& value) {
    return value.KeptAliveBy(store);
}

}  // namespace kodrun::templating

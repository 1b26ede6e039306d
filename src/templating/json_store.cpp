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

struct JsonEntry {
    std::string_view key;
    Value value;
};

// Entries in key order; the table indexes them.
struct JsonMap {
    const JsonEntry* entries;
    const KeySlot* table;
    std::size_t size;
    std::size_t slots;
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
    [](const void* map) { return AsMap(map).size; },
    [](const void* map, std::string_view key, std::size_t hash, const Owner& owner, bool, Value& out) {
        const JsonMap& m = AsMap(map);
        const std::int32_t found = FindKey(m.table, m.slots, key, hash, [&m](std::int32_t e) {
            return m.entries[static_cast<std::size_t>(e)].key;
        });
        if (found < 0) return false;
        out = m.entries[static_cast<std::size_t>(found)].value.KeptAliveBy(owner);
        return true;
    },
    [](const void* map, const Owner& owner, bool, MapEntries& out) {
        const JsonMap& m = AsMap(map);
        for (std::size_t e = 0; e < m.size; ++e)
            out.emplace_back(m.entries[e].key, m.entries[e].value.KeptAliveBy(owner));
    },
};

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

Value JsonStore::Map(std::span<const std::string_view> keys, std::span<Value> values) {
    // Objects written from a map are in key order already.
    const bool in_order = StrictlyAscending(keys);
    if (!in_order) SortKeys(keys);
    const auto source = [&](std::size_t i) -> std::size_t { return in_order ? i : order_[i]; };
    // Of a key given twice, the last one stays: the stable order puts it last of its run.
    const auto superseded = [&](std::size_t i) {
        return i + 1 < keys.size() && keys[source(i + 1)] == keys[source(i)];
    };
    std::size_t size = 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!superseded(i)) ++size;

    JsonEntry* entries = Allocate<JsonEntry>(size);
    const std::size_t slots = KeySlotCount(size);
    KeySlot* table = Allocate<KeySlot>(slots);
    std::fill(table, table + slots, kEmptyKeySlot);
    std::size_t e = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (superseded(i)) continue;
        const std::size_t from = source(i);
        new (entries + e) JsonEntry{keys[from], std::move(values[from])};
        PlaceKey(table, slots, Value::KeyHash(keys[from]), static_cast<std::int32_t>(e));
        ++e;
    }
    auto* map = new (Allocate<JsonMap>(1)) JsonMap{entries, table, size, slots};
    return Value::MapRef(map, &kJsonMapOps, HeldByContainer(), false);
}

Value JsonStore::Hold(const std::shared_ptr<JsonStore>& store, const Value& value) {
    return value.KeptAliveBy(store);
}

}  // namespace kodrun::templating

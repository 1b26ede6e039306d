#pragma once
// The hash index over a map's keys: open addressing in a power-of-two table whose slots hold the upper
// half of a key's hash and the index of its entry, so that a lookup reads one slot and one entry.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kodrun::templating {

struct KeySlot {
    std::uint32_t hash;
    std::int32_t index;  // of the entry, or -1 for an empty slot
};

inline constexpr KeySlot kEmptyKeySlot{0, -1};

// Slots for that many keys: a power of two, at most two thirds full.
inline std::size_t KeySlotCount(std::size_t keys) {
    std::size_t size = 4;
    while (size < keys + keys / 2) size *= 2;
    return size;
}

// Puts an entry into a table of empty slots; each key once.
inline void PlaceKey(KeySlot* table, std::size_t size, std::size_t hash, std::int32_t index) {
    std::size_t i = hash & (size - 1);
    while (table[i].index >= 0) i = (i + 1) & (size - 1);
    table[i] = KeySlot{static_cast<std::uint32_t>(hash >> 32), index};
}

// The index of the entry whose key (key_of(index)) is key, or -1.
template <typename KeyOf>
std::int32_t FindKey(const KeySlot* table, std::size_t size, std::string_view key, std::size_t hash,
                     const KeyOf& key_of) {
    const std::size_t mask = size - 1;
    const auto high = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const KeySlot& slot = table[i];
        if (slot.index < 0) return -1;
        if (slot.hash == high && key_of(slot.index) == key) return slot.index;
    }
}

}  // namespace kodrun::templating

#pragma once
// The storage of the values read from one JSON text, freed at once when the last value reading it goes:
// the text itself (strings and keys without escapes are views of it) and an arena for the other strings,
// the items of lists and the entries of maps. Nothing in the arena is freed on its own, and the values
// inside a container carry an owner that owns nothing: the container hands them out kept alive by its
// own owner, so a value read counts one reference and no value stored counts any.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "templating/key_table.hpp"
#include "templating/value.hpp"

namespace kodrun::templating {

// The keys of objects, in byte order with a hash index: one for all the objects that have the same keys.
struct JsonShape {
    std::span<const std::string_view> keys;
    const KeySlot* table;
    std::size_t slots;
};

class JsonStore {
  public:
    explicit JsonStore(std::string text);
    JsonStore(const JsonStore&) = delete;
    JsonStore& operator=(const JsonStore&) = delete;

    std::string_view Text() const { return text_; }
    // Forgets every value made so far; the text stays.
    void Clear();

    // A text that lives as long as the store: the view itself when it lies in Text(), a copy otherwise.
    std::string_view Keep(std::string_view text);
    Value String(std::string_view text);
    // The items are moved into the list.
    Value List(std::span<Value> items);
    // keys[i] names values[i], which are moved into the map; of keys given twice the last one stays.
    Value Map(std::span<const std::string_view> keys, std::span<Value> values);

    // A value made by the store, as it is handed out: kept alive by the store.
    static Value Hold(const std::shared_ptr<JsonStore>& store, const Value& value);

  private:
    // order_ = the indices of keys in stable key order.
    void SortKeys(std::span<const std::string_view> keys);
    // The shape of an object with these keys, as written, into last_shape_ and last_order_.
    void LearnShape(std::span<const std::string_view> keys);
    const JsonShape* MakeShape(std::span<const std::string_view> sorted_keys);

    template <typename T>
    T* Allocate(std::size_t count) {
        return static_cast<T*>(arena_.allocate(count * sizeof(T), alignof(T)));
    }

    std::string text_;
    std::unique_ptr<std::byte[]> first_block_;
    std::pmr::monotonic_buffer_resource arena_;
    std::unordered_multimap<std::size_t, const JsonShape*> shapes_;
    // The keys of the last object as written, their shape, and for each key of the shape the position
    // of its value as written.
    std::vector<std::string_view> last_keys_;
    const JsonShape* last_shape_ = nullptr;
    std::vector<std::uint32_t> last_order_;
    std::vector<std::uint32_t> order_;
    std::vector<std::string_view> sorted_keys_;
};

}  // namespace kodrun::templating

#pragma once
// Containers for the children of a document element. Builders hand out references to what they
// append and callers keep them while more is appended (an assembler holds a resource while it adds the
// next one), so elements never move; copying a parent copies its children deeply.
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace kodrun::plcopen {

template <typename T>
class List {
    using Slots = std::vector<std::unique_ptr<T>>;

    template <typename Value, typename Base>
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::remove_const_t<Value>;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        explicit Iterator(Base base) : base_(base) {}
        reference operator*() const { return **base_; }
        pointer operator->() const { return base_->get(); }
        Iterator& operator++() {
            ++base_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++base_;
            return before;
        }
        bool operator==(const Iterator& other) const { return base_ == other.base_; }

      private:
        Base base_{};
    };

  public:
    using value_type = T;
    using iterator = Iterator<T, typename Slots::iterator>;
    using const_iterator = Iterator<const T, typename Slots::const_iterator>;

    List() = default;
    List(const List& other) {
        items_.reserve(other.items_.size());
        for (const auto& item : other.items_) items_.push_back(std::make_unique<T>(*item));
    }
    List& operator=(const List& other) {
        if (this != &other) {
            List copy(other);
            items_.swap(copy.items_);
        }
        return *this;
    }
    List(List&&) noexcept = default;
    List& operator=(List&&) noexcept = default;
    ~List() = default;

    T& push_back(T value) {
        items_.push_back(std::make_unique<T>(std::move(value)));
        return *items_.back();
    }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }

    T& operator[](std::size_t index) { return *items_[index]; }
    const T& operator[](std::size_t index) const { return *items_[index]; }
    T& front() { return *items_.front(); }
    const T& front() const { return *items_.front(); }
    T& back() { return *items_.back(); }
    const T& back() const { return *items_.back(); }

    iterator begin() { return iterator(items_.begin()); }
    iterator end() { return iterator(items_.end()); }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

  private:
    Slots items_;
};

// A child that is always present but whose type contains its parent (an array's base type may be an
// array), so it lives on the heap.
template <typename T>
class Boxed {
  public:
    Boxed() : value_(std::make_unique<T>()) {}
    Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT: converting on purpose
    Boxed(const Boxed& other) : value_(std::make_unique<T>(*other.value_)) {}
    Boxed& operator=(const Boxed& other) {
        if (this != &other) *value_ = *other.value_;
        return *this;
    }
    // Moving leaves the source holding a fresh value, so a box is never empty.
    Boxed(Boxed&& other) : value_(std::make_unique<T>()) { value_.swap(other.value_); }
    Boxed& operator=(Boxed&& other) {
        value_.swap(other.value_);
        return *this;
    }
    ~Boxed() = default;

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }

  private:
    std::unique_ptr<T> value_;
};

// Read-only views of elements handed to the merges, which take lists from several places.
template <typename T>
using Refs = std::vector<const T*>;

template <typename T>
Refs<T> RefsOf(const List<T>& list) {
    Refs<T> refs;
    refs.reserve(list.size());
    for (const T& item : list) refs.push_back(&item);
    return refs;
}

}  // namespace kodrun::plcopen

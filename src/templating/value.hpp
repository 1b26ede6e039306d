#pragma once
// The dynamic values templates work on: nil, booleans, integers, floats, texts, lists, maps and records
// (C++ objects exposed through record.hpp). Copies are cheap: texts, lists, maps and records are views
// kept alive by a shared owner, so a field of a bound C++ object is read without copying it.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kodrun::templating {

class Value;
class RecordType;

// Keeps the storage a value points into alive; empty for storage the caller guarantees (ValueRef).
using Owner = std::shared_ptr<const void>;

using MapEntries = std::vector<std::pair<std::string_view, Value>>;
using ValueMap = std::map<std::string, Value, std::less<>>;

// How a list is read, so that a bound std::vector is seen as a list without copying it.
struct ListOps {
    std::size_t (*size)(const void* list);
    Value (*at)(const void* list, std::size_t index, const Owner& owner, bool is_mutable);
};

// How a map with text keys is read.
struct MapOps {
    std::size_t (*size)(const void* map);
    // Sets out to the entry of key; false when the map has none.
    bool (*find)(const void* map, std::string_view key, const Owner& owner, bool is_mutable, Value& out);
    // All entries, keys in byte order.
    void (*entries)(const void* map, const Owner& owner, bool is_mutable, MapEntries& out);
};

class Value {
public:
    // Nil is "no value" (a missing map key, no data); Null is a nil stored in data (JSON null, an empty
    // pointer field). They print alike, but a field of Null is an error while a field of Nil is Nil.
    enum class Kind : std::uint8_t { Nil, Null, Bool, Int, Uint, Float, String, List, Map, Record };

    Value() = default;
    Value(bool b) : kind_(Kind::Bool) { scalar_.b = b; }
    template <std::integral I>
        requires(!std::same_as<I, bool> && !std::same_as<I, char>)
    Value(I i) {
        if constexpr (std::is_signed_v<I>) {
            kind_ = Kind::Int;
            scalar_.i = i;
        } else {
            kind_ = Kind::Uint;
            scalar_.u = i;
        }
    }
    Value(double f) : kind_(Kind::Float) { scalar_.f = f; }
    Value(const char* text) : Value(std::string(text)) {}
    Value(std::string_view text) : Value(std::string(text)) {}
    Value(std::string text);

    static Value Null() {
        Value v;
        v.kind_ = Kind::Null;
        return v;
    }
    static Value List(std::vector<Value> items);
    static Value Map(ValueMap entries);

    // Views into storage kept alive by owner. is_mutable allows methods that change a record.
    static Value StringRef(std::string_view text, Owner owner);
    static Value ListRef(const void* list, const ListOps* ops, Owner owner, bool is_mutable);
    static Value MapRef(const void* map, const MapOps* ops, Owner owner, bool is_mutable);
    static Value RecordRef(void* object, const RecordType* type, Owner owner, bool is_mutable);

    Kind kind() const { return kind_; }
    bool IsNil() const { return kind_ == Kind::Nil || kind_ == Kind::Null; }

    bool AsBool() const { return scalar_.b; }
    std::int64_t AsInt() const { return scalar_.i; }
    std::uint64_t AsUint() const { return scalar_.u; }
    double AsFloat() const { return scalar_.f; }
    std::string_view AsString() const { return {text_.data, text_.size}; }

    // Number of bytes of a text, items of a list, entries of a map; 0 otherwise.
    std::size_t Size() const;
    // Item of a list; index < Size().
    Value At(std::size_t index) const;
    // Entry of a map.
    bool Find(std::string_view key, Value& out) const;
    MapEntries Entries() const;

    const RecordType* Type() const { return kind_ == Kind::Record ? static_cast<const RecordType*>(ops_) : nullptr; }
    void* Object() const { return kind_ == Kind::Record ? object_ : nullptr; }
    // Identity of a list, map or record (for comparing records).
    const void* Address() const { return object_; }
    bool IsMutable() const { return is_mutable_; }
    const Owner& GetOwner() const { return owner_; }

    // A Null turned into Nil: what a pipeline hands on after each command.
    Value Settled() const& {
        if (kind_ == Kind::Null) return Value();
        return *this;
    }

private:
    struct TextView {
        const char* data;
        std::size_t size;
    };
    union Scalar {
        bool b;
        std::int64_t i;
        std::uint64_t u;
        double f;
    };

    Kind kind_ = Kind::Nil;
    bool is_mutable_ = false;
    union {
        Scalar scalar_{.i = 0};
        TextView text_;
        void* object_;
    };
    const void* ops_ = nullptr;
    Owner owner_;
};

// The name of a value's type in messages and %T: "int", "string", "[]interface {}", a record's name.
std::string TypeName(const Value& value);

// The truth of a value: false for nil, false, zero, and empty texts, lists and maps.
bool IsTrue(const Value& value);

}  // namespace kodrun::templating

#pragma once
// The dynamic values templates work on: nil, booleans, integers, floats, texts, lists, maps and records
// (C++ objects exposed through record.hpp). Copies are cheap: texts, lists, maps and records are views
// kept alive by a shared owner, so a field of a bound C++ object is read without copying it.
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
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
    // Sets out to the entry of key (whose KeyHash is hash); false when the map has none.
    bool (*find)(const void* map, std::string_view key, std::size_t hash, const Owner& owner, bool is_mutable,
                 Value& out);
    // All entries, keys in byte order.
    void (*entries)(const void* map, const Owner& owner, bool is_mutable, MapEntries& out);
};

// A bound C++ record together with its type. The object is given back only as the type it was made
// from, so a record of one type is never read as another.
class RecordPtr {
  public:
    RecordPtr() = default;
    // Defined in record.hpp, where bound types are known.
    template <typename T>
    static RecordPtr To(T& object);

    const RecordType* Type() const { return type_; }
    // The object when it is a T; null otherwise.
    template <typename T>
    T* As() const;
    // The object, which the caller knows to be a T (checked in debug builds).
    template <typename T>
    T& Get() const;

  private:
    friend class Value;
    RecordPtr(void* object, const RecordType* type) : object_(object), type_(type) {}

    void* object_ = nullptr;
    const RecordType* type_ = nullptr;
};

class Value {
  public:
    // Three kinds of nil, as templates tell them apart:
    //  - Nil is no value (a missing map key, absent data): printed "<no value>", its fields are Nil too;
    //  - Null is a nil stored in data (a JSON null): a pipeline turns it into Nil, a field of it is an error;
    //  - NilPointer is an empty pointer or optional of a record: printed "<nil>", a field of it is an error.
    enum class Kind : std::uint8_t {
        Nil,
        Null,
        NilPointer,
        Bool,
        Int,
        Uint,
        Float,
        String,
        List,
        Map,
        Record
    };

    Value() = default;
    // Explicit and exact, so that a stray pointer or character does not become a boolean or a number.
    template <std::same_as<bool> B>
    explicit Value(B b) : kind_(Kind::Bool) {
        payload_.scalar.b = b;
    }
    template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>) explicit Value(I i) {
        if constexpr (std::is_signed_v<I>) {
            kind_ = Kind::Int;
            payload_.scalar.i = i;
        } else {
            kind_ = Kind::Uint;
            payload_.scalar.u = i;
        }
    }
    template <std::floating_point F>
    explicit Value(F f) : kind_(Kind::Float) {
        payload_.scalar.f = static_cast<double>(f);
    }
    explicit Value(const char* text) : Value(std::string(text)) {}
    explicit Value(std::string_view text) : Value(std::string(text)) {}
    explicit Value(std::string text);
    Value(std::nullptr_t) = delete;

    static Value Null() {
        Value v;
        v.kind_ = Kind::Null;
        return v;
    }
    // pointee: the record type the pointer would point to, when it is one (for messages).
    static Value NilPointer(const RecordType* pointee = nullptr) {
        Value v;
        v.kind_ = Kind::NilPointer;
        v.ops_.record = pointee;
        return v;
    }
    static Value List(std::vector<Value> items);
    static Value Map(ValueMap entries);

    // Views into storage kept alive by owner. is_mutable allows methods that change a record.
    static Value StringRef(std::string_view text, Owner owner);
    static Value ListRef(const void* list, const ListOps* ops, Owner owner, bool is_mutable);
    static Value MapRef(const void* map, const MapOps* ops, Owner owner, bool is_mutable);
    static Value RecordRef(RecordPtr record, Owner owner, bool is_mutable);

    Kind kind() const { return kind_; }
    bool IsNil() const { return kind_ == Kind::Nil || kind_ == Kind::Null || kind_ == Kind::NilPointer; }

    // The scalar or text of a value of that kind; the caller checks the kind first.
    bool AsBool() const {
        assert(kind_ == Kind::Bool);
        return payload_.scalar.b;
    }
    std::int64_t AsInt() const {
        assert(kind_ == Kind::Int);
        return payload_.scalar.i;
    }
    std::uint64_t AsUint() const {
        assert(kind_ == Kind::Uint);
        return payload_.scalar.u;
    }
    double AsFloat() const {
        assert(kind_ == Kind::Float);
        return payload_.scalar.f;
    }
    std::string_view AsString() const {
        assert(kind_ == Kind::String);
        return {payload_.text.data, payload_.text.size};
    }

    // Number of bytes of a text, items of a list, entries of a map; 0 otherwise.
    std::size_t Size() const;
    // Item of a list; index < Size().
    Value At(std::size_t index) const;
    // Entry of a map.
    bool Find(std::string_view key, Value& out) const { return Find(key, KeyHash(key), out); }
    bool Find(std::string_view key, std::size_t hash, Value& out) const;
    static std::size_t KeyHash(std::string_view key) { return std::hash<std::string_view>{}(key); }
    MapEntries Entries() const;

    const RecordType* Type() const { return kind_ == Kind::Record ? ops_.record : nullptr; }
    // The record type a NilPointer stands for, if known.
    const RecordType* PointeeType() const { return kind_ == Kind::NilPointer ? ops_.record : nullptr; }
    // The record of a Record value; empty for any other kind.
    RecordPtr Record() const {
        return kind_ == Kind::Record ? RecordPtr(payload_.object, ops_.record) : RecordPtr();
    }
    // Identity of a list, map or record (for comparing records).
    const void* Address() const { return payload_.object; }
    bool IsMutable() const { return is_mutable_; }
    const Owner& GetOwner() const { return owner_; }

    // This value, kept alive by owner (which must keep this value's storage alive, as a container keeps
    // its items) instead of its own owner. Copies of items then touch only the container's count.
    Value KeptAliveBy(const Owner& owner) const;

    // A Null turned into Nil: what a pipeline hands on after each command.
    Value Settled() const {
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

    union Payload {
        Scalar scalar;
        TextView text;
        void* object;  // a list, map or record
    };
    // How the object is read: by kind, the list's or map's operations or the record's type (also the
    // pointee type of a NilPointer).
    union Ops {
        const ListOps* list;
        const MapOps* map;
        const RecordType* record;
    };

    Kind kind_ = Kind::Nil;
    bool is_mutable_ = false;
    Payload payload_{.text = {nullptr, 0}};
    Ops ops_{.list = nullptr};
    Owner owner_;
};

// The name of a value's type in messages and %T: "int", "string", "[]interface {}", a record's name.
std::string TypeName(const Value& value);

// The truth of a value: false for nil, false, zero, and empty texts, lists and maps.
bool IsTrue(const Value& value);

}  // namespace kodrun::templating

#include "templating/value.hpp"

#include <cassert>
#include <cstring>

#include "templating/key_table.hpp"
#include "templating/record.hpp"

namespace kodrun::templating {
namespace {

using ValueList = std::vector<Value>;

// The pointer must come from a Value made by Value::List, since the cast checks nothing;
// kValueListOps is paired with such storage only.
const ValueList& AsList(const void* list) {
    return *static_cast<const ValueList*>(list);
}

// An owned map: entries in key order for ranging and printing, and a hash index over them for the
// field lookups templates make most.
struct HashedMap {
    explicit HashedMap(ValueMap map) {
        entries.reserve(map.size());
        for (auto& entry : map) entries.emplace_back(entry.first, std::move(entry.second));
        table.assign(KeySlotCount(entries.size()), kEmptyKeySlot);
        for (std::size_t e = 0; e < entries.size(); ++e)
            PlaceKey(table.data(), table.size(), Value::KeyHash(entries[e].first),
                     static_cast<std::int32_t>(e));
    }

    const Value* Find(std::string_view key, std::size_t hash) const {
        const std::int32_t found = FindKey(table.data(), table.size(), key, hash, [this](std::int32_t e) {
            return std::string_view(entries[static_cast<std::size_t>(e)].first);
        });
        return found < 0 ? nullptr : &entries[static_cast<std::size_t>(found)].second;
    }

    std::vector<std::pair<std::string, Value>> entries;
    std::vector<KeySlot> table;
};

const HashedMap& AsMap(const void* map) {
    return *static_cast<const HashedMap*>(map);
}

// Items of an owned list or map are values already; they carry their own owners.
constexpr ListOps kValueListOps{
    [](const void* list) { return AsList(list).size(); },
    [](const void* list, std::size_t index, const Owner& owner, bool) {
        // The item points to its own storage, which the list holds on to; handing out the list's
        // owner instead keeps that storage alive through the list.
        return AsList(list)[index].KeptAliveBy(owner);
    },
};

constexpr MapOps kValueMapOps{
    [](const void* map) { return AsMap(map).entries.size(); },
    [](const void* map, std::string_view key, std::size_t hash, const Owner& owner, bool, Value& out) {
        const Value* found = AsMap(map).Find(key, hash);
        if (!found) return false;
        out = found->KeptAliveBy(owner);
        return true;
    },
    [](const void* map, const Owner&, bool, MapEntries& out) {
        // The keys are views into the map's entries, valid only while the map lives. The values
        // are plain copies that hold their own owners.
        for (const auto& [key, value] : AsMap(map).entries) out.emplace_back(key, value);
    },
};

}  // namespace

Value::Value(std::string text) {
    // The characters share one allocation with the count, so reading the text follows one pointer.
    auto storage = std::make_shared_for_overwrite<char[]>(text.size() + 1);
    std::memcpy(storage.get(), text.data(), text.size());
    kind_ = Kind::String;
    payload_.text = {storage.get(), text.size()};
    owner_ = std::move(storage);
}

Value Value::List(std::vector<Value> items) {
    auto storage = std::make_shared<const ValueList>(std::move(items));
    // Taken before the call because the order in which arguments are evaluated is unspecified: the
    // move could empty storage before get() ran.
    const void* list = storage.get();
    return ListRef(list, &kValueListOps, std::move(storage), false);
}

Value Value::Map(ValueMap entries) {
    auto storage = std::make_shared<const HashedMap>(std::move(entries));
    const void* map = storage.get();
    return MapRef(map, &kValueMapOps, std::move(storage), false);
}

Value Value::StringRef(std::string_view text, Owner owner) {
    Value v;
    v.kind_ = Kind::String;
    v.payload_.text = {text.data(), text.size()};
    v.owner_ = std::move(owner);
    return v;
}

Value Value::ListRef(const void* list, const ListOps* ops, Owner owner, bool is_mutable) {
    Value v;
    v.kind_ = Kind::List;
    // The payload has one pointer type for all objects. Lists and maps are read back through
    // operations that take const void*, so the const is dropped in storage only.
    v.payload_.object = const_cast<void*>(list);
    v.ops_.list = ops;
    v.owner_ = std::move(owner);
    v.is_mutable_ = is_mutable;
    return v;
}

Value Value::MapRef(const void* map, const MapOps* ops, Owner owner, bool is_mutable) {
    Value v;
    v.kind_ = Kind::Map;
    v.payload_.object = const_cast<void*>(map);
    v.ops_.map = ops;
    v.owner_ = std::move(owner);
    v.is_mutable_ = is_mutable;
    return v;
}

Value Value::RecordRef(RecordPtr record, Owner owner, bool is_mutable) {
    // A Record without a type would fail later, when TypeName follows Type().
    assert(record.type_ != nullptr);
    Value v;
    v.kind_ = Kind::Record;
    v.payload_.object = record.object_;
    v.ops_.record = record.type_;
    v.owner_ = std::move(owner);
    v.is_mutable_ = is_mutable;
    return v;
}

// Builds the copy field by field instead of copying *this, which would raise and then drop the
// count of the old owner.
Value Value::KeptAliveBy(const Owner& owner) const {
    Value v;
    v.kind_ = kind_;
    v.is_mutable_ = is_mutable_;
    v.payload_ = payload_;
    v.ops_ = ops_;
    // A value without an owner, such as a number or a view of storage the caller guarantees, stays
    // without one and costs no counting.
    if (owner_) v.owner_ = owner;
    return v;
}

std::size_t Value::Size() const {
    switch (kind_) {
        case Kind::String:
            return payload_.text.size;
        case Kind::List:
            return ops_.list->size(payload_.object);
        case Kind::Map:
            return ops_.map->size(payload_.object);
        default:
            return 0;
    }
}

Value Value::At(std::size_t index) const {
    assert(kind_ == Kind::List);
    // The index is not checked here; the caller keeps it below Size().
    return ops_.list->at(payload_.object, index, owner_, is_mutable_);
}

bool Value::Find(std::string_view key, std::size_t hash, Value& out) const {
    assert(kind_ == Kind::Map);
    // When this returns false for an owned map, out is left as it was.
    return ops_.map->find(payload_.object, key, hash, owner_, is_mutable_, out);
}

MapEntries Value::Entries() const {
    assert(kind_ == Kind::Map);
    MapEntries entries;
    entries.reserve(Size());
    ops_.map->entries(payload_.object, owner_, is_mutable_, entries);
    return entries;
}

std::string TypeName(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Nil:
        case Value::Kind::Null:
            return "<nil>";
        case Value::Kind::NilPointer:
            // A nil pointer to a record type named T gives "*T".
            return value.PointeeType() ? "*" + value.PointeeType()->Name() : "<nil>";
        case Value::Kind::Bool:
            return "bool";
        case Value::Kind::Int:
            return "int";
        case Value::Kind::Uint:
            return "uint";
        case Value::Kind::Float:
            return "float64";
        case Value::Kind::String:
            return "string";
        case Value::Kind::List:
            return "[]interface {}";
        case Value::Kind::Map:
            return "map[string]interface {}";
        case Value::Kind::Record:
            return value.Type()->Name();
    }
    // Reached only for a kind outside the enum. Without a default case, compilers can warn when a
    // new kind is not handled above.
    return "<nil>";
}

bool IsTrue(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Nil:
        case Value::Kind::Null:
        case Value::Kind::NilPointer:
            return false;
        case Value::Kind::Bool:
            return value.AsBool();
        case Value::Kind::Int:
            return value.AsInt() != 0;
        case Value::Kind::Uint:
            return value.AsUint() != 0;
        case Value::Kind::Float:
            // NaN is true, since it compares unequal to 0; -0.0 is false.
            return value.AsFloat() != 0;
        case Value::Kind::String:
        case Value::Kind::List:
        case Value::Kind::Map:
            return value.Size() > 0;
        case Value::Kind::Record:
            // A record is true whatever its fields hold.
            return true;
    }
    return false;
}

}  // namespace kodrun::templating

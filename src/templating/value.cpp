#include "templating/value.hpp"

#include "templating/record.hpp"

namespace kodrun::templating {
namespace {

using ValueList = std::vector<Value>;

const ValueList& AsList(const void* list) { return *static_cast<const ValueList*>(list); }
const ValueMap& AsMap(const void* map) { return *static_cast<const ValueMap*>(map); }

// Items of an owned list or map are values already; they carry their own owners.
constexpr ListOps kValueListOps{
    [](const void* list) { return AsList(list).size(); },
    [](const void* list, std::size_t index, const Owner&, bool) { return AsList(list)[index]; },
};

constexpr MapOps kValueMapOps{
    [](const void* map) { return AsMap(map).size(); },
    [](const void* map, std::string_view key, const Owner&, bool, Value& out) {
        const auto& entries = AsMap(map);
        auto it = entries.find(key);
        if (it == entries.end()) return false;
        out = it->second;
        return true;
    },
    [](const void* map, const Owner&, bool, MapEntries& out) {
        for (const auto& [key, value] : AsMap(map)) out.emplace_back(key, value);
    },
};

}  // namespace

Value::Value(std::string text) {
    auto storage = std::make_shared<const std::string>(std::move(text));
    kind_ = Kind::String;
    text_ = {storage->data(), storage->size()};
    owner_ = std::move(storage);
}

Value Value::List(std::vector<Value> items) {
    auto storage = std::make_shared<const ValueList>(std::move(items));
    const void* list = storage.get();
    return ListRef(list, &kValueListOps, std::move(storage), false);
}

Value Value::Map(ValueMap entries) {
    auto storage = std::make_shared<const ValueMap>(std::move(entries));
    const void* map = storage.get();
    return MapRef(map, &kValueMapOps, std::move(storage), false);
}

Value Value::StringRef(std::string_view text, Owner owner) {
    Value v;
    v.kind_ = Kind::String;
    v.text_ = {text.data(), text.size()};
    v.owner_ = std::move(owner);
    return v;
}

Value Value::ListRef(const void* list, const ListOps* ops, Owner owner, bool is_mutable) {
    Value v;
    v.kind_ = Kind::List;
    v.object_ = const_cast<void*>(list);
    v.ops_ = ops;
    v.owner_ = std::move(owner);
    v.is_mutable_ = is_mutable;
    return v;
}

Value Value::MapRef(const void* map, const MapOps* ops, Owner owner, bool is_mutable) {
    Value v;
    v.kind_ = Kind::Map;
    v.object_ = const_cast<void*>(map);
    v.ops_ = ops;
    v.owner_ = std::move(owner);
    v.is_mutable_ = is_mutable;
    return v;
}

Value Value::RecordRef(void* object, const RecordType* type, Owner owner, bool is_mutable) {
    Value v;
    v.kind_ = Kind::Record;
    v.object_ = object;
    v.ops_ = type;
    v.owner_ = std::move(owner);
    v.is_mutable_ = is_mutable;
    return v;
}

std::size_t Value::Size() const {
    switch (kind_) {
        case Kind::String:
            return text_.size;
        case Kind::List:
            return static_cast<const ListOps*>(ops_)->size(object_);
        case Kind::Map:
            return static_cast<const MapOps*>(ops_)->size(object_);
        default:
            return 0;
    }
}

Value Value::At(std::size_t index) const {
    return static_cast<const ListOps*>(ops_)->at(object_, index, owner_, is_mutable_);
}

bool Value::Find(std::string_view key, Value& out) const {
    return static_cast<const MapOps*>(ops_)->find(object_, key, owner_, is_mutable_, out);
}

MapEntries Value::Entries() const {
    MapEntries entries;
    entries.reserve(Size());
    static_cast<const MapOps*>(ops_)->entries(object_, owner_, is_mutable_, entries);
    return entries;
}

std::string TypeName(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Nil:
        case Value::Kind::Null:
            return "<nil>";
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
    return "<nil>";
}

bool IsTrue(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Nil:
        case Value::Kind::Null:
            return false;
        case Value::Kind::Bool:
            return value.AsBool();
        case Value::Kind::Int:
            return value.AsInt() != 0;
        case Value::Kind::Uint:
            return value.AsUint() != 0;
        case Value::Kind::Float:
            return value.AsFloat() != 0;
        case Value::Kind::String:
        case Value::Kind::List:
        case Value::Kind::Map:
            return value.Size() > 0;
        case Value::Kind::Record:
            return true;
    }
    return false;
}

}  // namespace kodrun::templating

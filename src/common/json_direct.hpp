#pragma once
// Records written and read as JSON by their field tables (common/field_table.hpp) straight from and into
// the text, with no document tree between: the DMS exchanges carry tens of megabytes, and building a tree
// for them cost more than everything else a generation does. Both follow json_fields byte for byte on the
// plain case and give up (return false) on anything else: a value they would have to report, a key given
// twice, text JSON cannot carry, a body that does not parse. The caller then runs json_fields, which
// words the error.
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/field_table.hpp"
#include "common/json_fields.hpp"
#include "common/json_scan.hpp"

namespace kodrun::json_fields::direct {

// Encoding ------------------------------------------------------------------------------------------

// Appends the text as a JSON string, escaped as the tree writer escapes it; false for invalid UTF-8.
bool PutText(std::string& out, std::string_view text);
void PutInteger(std::string& out, int64_t value);
void PutUnsigned(std::string& out, uint64_t value);

inline bool Put(std::string& out, const std::string& value) {
    return PutText(out, value);
}
inline bool Put(std::string& out, bool value) {
    out += value ? "true" : "false";
    return true;
}
inline bool Put(std::string& out, int value) {
    PutInteger(out, value);
    return true;
}
inline bool Put(std::string& out, int64_t value) {
    PutInteger(out, value);
    return true;
}
inline bool Put(std::string& out, uint64_t value) {
    PutUnsigned(out, value);
    return true;
}
// Passed-through values are rare and small; the tree writer throws on invalid UTF-8.
inline bool Put(std::string& out, const Json& value) {
    if (value.is_null()) {
        out += "null";
        return true;
    }
    if (value.is_string()) return PutText(out, value.get_ref<const std::string&>());
    // Integers and booleans in the tree writer's form, without a text made for each.
    if (value.is_number_unsigned()) {
        PutUnsigned(out, value.get<uint64_t>());
        return true;
    }
    if (value.is_number_integer()) {
        PutInteger(out, value.get<int64_t>());
        return true;
    }
    if (value.is_boolean()) return Put(out, value.get<bool>());
    out += value.dump();
    return true;
}
inline bool Put(std::string& out, float value) {
    out += ToJson(value).dump();
    return true;
}
template <fields::Record T>
bool Put(std::string& out, const T& record);
template <typename T>
bool Put(std::string& out, const std::optional<T>& value);
template <typename T>
bool Put(std::string& out, const std::shared_ptr<T>& value);
template <typename T>
bool Put(std::string& out, const std::vector<T>& list);
template <typename T>
bool Put(std::string& out, const std::map<std::string, T>& map);

template <typename T>
bool Put(std::string& out, const std::optional<T>& value) {
    if (!value) {
        out += "null";
        return true;
    }
    return Put(out, *value);
}

template <typename T>
bool Put(std::string& out, const std::shared_ptr<T>& value) {
    if (!value) {
        out += "null";
        return true;
    }
    return Put(out, *value);
}

template <typename T>
bool Put(std::string& out, const std::vector<T>& list) {
    out += '[';
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) out += ',';
        if (!Put(out, list[i])) return false;
    }
    out += ']';
    return true;
}

template <typename T>
bool Put(std::string& out, const std::map<std::string, T>& map) {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first) out += ',';
        first = false;
        if (!PutText(out, key)) return false;
        out += ':';
        if (!Put(out, value)) return false;
    }
    out += '}';
    return true;
}

// The record's keys as written, each with its colon, in field order: made once per record type.
template <fields::Record T>
const std::vector<std::string>& WrittenKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> list;
        fields::VisitFields<T>([&](const auto& field) {
            std::string key;
            if (field.InFiles()) {
                PutText(key, field.JsonKey());
                key += ':';
            }
            list.push_back(std::move(key));
        });
        return list;
    }();
    return keys;
}

template <fields::Record T>
bool Put(std::string& out, const T& record) {
    const std::vector<std::string>& keys = WrittenKeys<T>();
    out += '{';
    bool first = true;
    bool ok = true;
    size_t index = 0;
    fields::VisitFields<T>([&](const auto& field) {
        const std::string& key = keys[index++];
        if (!ok || !field.InFiles()) return;
        const auto& value = record.*(field.member);
        if (field.omit == fields::Omit::WhenEmpty && IsEmpty(value)) return;
        if (!first) out += ',';
        first = false;
        out += key;
        ok = Put(out, value);
    });
    out += '}';
    return ok;
}

// The record as compact JSON, or nothing where the tree writer is to say why it cannot be written.
template <fields::Record T>
std::optional<std::string> Encode(const T& record, size_t size_hint = 0) {
    std::string out;
    out.reserve(size_hint);
    try {
        if (!Put(out, record)) return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
    return out;
}

// Decoding ------------------------------------------------------------------------------------------

class Reader;

struct Event {
    enum class Kind { Null, Boolean, Integer, Unsigned, Float, Text, Object, Array };
    Kind kind = Kind::Null;
    bool boolean = false;
    int64_t integer = 0;
    uint64_t unsigned_integer = 0;
    double floating = 0;
    std::string_view text = {};
};

// Where the next value goes: a member, a list element, or nowhere (an unknown key, skipped).
struct Slot {
    using Take = bool (*)(void* at, const Event& event, Reader& reader);
    void* at = nullptr;
    Take take = nullptr;
};

// One container being read.
struct Frame {
    enum class Type { Record, List, Passed, Skipped };
    Type type;
    void* at = nullptr;
    // Record: its keys; List: makes the next element.
    const void* info = nullptr;
    Slot (*element)(void* list) = nullptr;
    Slot pending{};
    std::bitset<64> seen{};
    // Record: where the search for the next key starts, keys mostly coming in table order.
    size_t next_key = 0;
    Json* pending_json = nullptr;
    size_t depth = 0;
    // Every number inside is taken as a double (see NumbersAsDoubles).
    bool doubles = false;
};

struct FieldSlot {
    std::string_view key;
    Slot (*slot)(void* record);
};

template <typename T>
bool Take(void* at, const Event& event, Reader& reader);

// The SAX reader of the JSON library, filling records as the text goes by.
class Reader {
  public:
    explicit Reader(Slot root) : root_(root) {}

    bool null() { return Value(Event{}); }
    bool boolean(bool value) {
        Event event{Event::Kind::Boolean};
        event.boolean = value;
        return Value(event);
    }
    bool number_integer(int64_t value) {
        Event event{Event::Kind::Integer};
        event.integer = value;
        return Value(event);
    }
    bool number_unsigned(uint64_t value) {
        Event event{Event::Kind::Unsigned};
        event.unsigned_integer = value;
        return Value(event);
    }
    bool number_float(double value, const std::string&) {
        Event event{Event::Kind::Float};
        event.floating = value;
        return Value(event);
    }
    bool string(std::string& value) { return text(value); }
    // The plain reader hands texts over where they stand.
    bool text(std::string_view value) {
        Event event{Event::Kind::Text};
        event.text = value;
        return Value(event);
    }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(size_t) { return Value(Event{Event::Kind::Object}); }
    bool start_array(size_t) { return Value(Event{Event::Kind::Array}); }
    bool end_object() { return End(); }
    bool end_array() { return End(); }
    bool key(std::string& key) { return key_text(key); }
    bool key_text(std::string_view key);
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // A container inside one read as NumbersAsDoubles is read so too.
    void Push(Frame frame) {
        frame.doubles = frame.doubles || (!frames_.empty() && frames_.back().doubles);
        frames_.push_back(frame);
    }
    size_t Open() const { return frames_.size(); }
    Frame& Top() { return frames_.back(); }

  private:
    bool Value(const Event& event);
    bool PassedValue(Frame& frame, const Event& event);
    bool End();

    Slot root_;
    bool root_taken_ = false;
    std::vector<Frame> frames_;
    // Containers open, skipped ones included; beyond kMaxJsonNesting the text is left to the caller's
    // nesting check.
    int nesting_ = 0;
};

// Numbers of passed-through values become doubles, as json_fields makes them.
bool TakePassed(void* at, const Event& event, Reader& reader);

template <fields::Record T, size_t I>
Slot FieldAt(void* record) {
    constexpr const auto& field = std::get<I>(fields::kTable<T>);
    auto& member = static_cast<T*>(record)->*(field.member);
    return {&member, &Take<std::remove_cvref_t<decltype(member)>>};
}

template <fields::Record T, size_t I>
void AddField(std::vector<FieldSlot>& slots) {
    using Entry =
        std::remove_cvref_t<std::tuple_element_t<I, std::remove_cvref_t<decltype(fields::kTable<T>)>>>;
    if constexpr (fields::kIsField<Entry>) {
        constexpr const auto& field = std::get<I>(fields::kTable<T>);
        if (field.InFiles()) slots.push_back({field.JsonKey(), &FieldAt<T, I>});
    }
}

template <fields::Record T>
const std::vector<FieldSlot>& FieldSlots() {
    constexpr size_t kEntries = std::tuple_size_v<std::remove_cvref_t<decltype(fields::kTable<T>)>>;
    static_assert(kEntries <= 64, "a record's keys are tracked in 64 bits");
    static const std::vector<FieldSlot> slots = [] {
        std::vector<FieldSlot> list;
        [&]<size_t... I>(std::index_sequence<I...>) {
            (AddField<T, I>(list), ...);
        }
        (std::make_index_sequence<kEntries>{});
        return list;
    }();
    return slots;
}

template <typename T>
Slot ElementOf(void* list) {
    auto& elements = *static_cast<std::vector<T>*>(list);
    elements.emplace_back();
    return {&elements.back(), &Take<T>};
}

template <typename T>
struct Taker;

template <>
struct Taker<std::string> {
    static bool Take(std::string& out, const Event& event, Reader&) {
        if (event.kind == Event::Kind::Text) out.assign(event.text);
        return event.kind == Event::Kind::Text || event.kind == Event::Kind::Null;
    }
};

template <>
struct Taker<bool> {
    static bool Take(bool& out, const Event& event, Reader&) {
        if (event.kind == Event::Kind::Boolean) out = event.boolean;
        return event.kind == Event::Kind::Boolean || event.kind == Event::Kind::Null;
    }
};

template <>
struct Taker<int64_t> {
    static bool Take(int64_t& out, const Event& event, Reader&) {
        switch (event.kind) {
            case Event::Kind::Integer:
                out = event.integer;
                return true;
            case Event::Kind::Unsigned:
                out = static_cast<int64_t>(event.unsigned_integer);
                return true;
            case Event::Kind::Float:
                out = static_cast<int64_t>(event.floating);
                return true;
            case Event::Kind::Null:
                return true;
            default:
                return false;
        }
    }
};

template <>
struct Taker<Json> {
    static bool Take(Json& out, const Event& event, Reader& reader) {
        return TakePassed(&out, event, reader);
    }
};

template <typename T>
struct Taker<std::optional<T>> {
    static bool Take(std::optional<T>& out, const Event& event, Reader& reader) {
        if (event.kind == Event::Kind::Null) return true;
        return Taker<T>::Take(out.emplace(), event, reader);
    }
};

template <typename T>
struct Taker<std::vector<T>> {
    static bool Take(std::vector<T>& out, const Event& event, Reader& reader) {
        if (event.kind == Event::Kind::Null) return true;
        if (event.kind != Event::Kind::Array) return false;
        out.clear();
        Frame frame{Frame::Type::List, &out};
        frame.element = &ElementOf<T>;
        reader.Push(frame);
        return true;
    }
};

template <fields::Record T>
struct Taker<T> {
    static bool Take(T& out, const Event& event, Reader& reader) {
        if (event.kind == Event::Kind::Null) return true;
        if (event.kind != Event::Kind::Object) return false;
        Frame frame{Frame::Type::Record, &out};
        frame.info = &FieldSlots<T>();
        reader.Push(frame);
        return true;
    }
};

// A text member the record does not keep: its kind is checked as that of a kept one, the text dropped.
struct UnkeptText {};

template <>
struct Taker<UnkeptText> {
    static bool Take(UnkeptText&, const Event& event, Reader&) {
        return event.kind == Event::Kind::Text || event.kind == Event::Kind::Null;
    }
};

// A text member kept as its hash only (that of std::hash over its characters; of the empty text while
// absent), where a list of many is matched by it.
struct TextHash {
    size_t value = std::hash<std::string_view>{}(std::string_view());
};

template <>
struct Taker<TextHash> {
    static bool Take(TextHash& out, const Event& event, Reader&) {
        if (event.kind == Event::Kind::Text) out.value = std::hash<std::string_view>{}(event.text);
        return event.kind == Event::Kind::Text || event.kind == Event::Kind::Null;
    }
};

// A value read as the tree codec reads it out of a passed-through value, where every number is a double
// before it is converted: integers beyond 2^53 round as they do there.
template <typename T>
struct NumbersAsDoubles {
    T value;
};

inline Event AsDouble(const Event& event) {
    if (event.kind == Event::Kind::Integer) {
        Event converted{Event::Kind::Float};
        converted.floating = static_cast<double>(event.integer);
        return converted;
    }
    if (event.kind == Event::Kind::Unsigned) {
        Event converted{Event::Kind::Float};
        converted.floating = static_cast<double>(event.unsigned_integer);
        return converted;
    }
    return event;
}

template <typename T>
struct Taker<NumbersAsDoubles<T>> {
    static bool Take(NumbersAsDoubles<T>& out, const Event& event, Reader& reader) {
        const size_t open = reader.Open();
        if (!Taker<T>::Take(out.value, AsDouble(event), reader)) return false;
        if (reader.Open() > open) reader.Top().doubles = true;
        return true;
    }
};

template <typename T>
bool Take(void* at, const Event& event, Reader& reader) {
    return Taker<T>::Take(*static_cast<T*>(at), event, reader);
}

// Fills the record, which the caller has reset (keeping what room its lists have), from the JSON text;
// false where json_fields must read it instead (the record is then left part filled), a text nested
// deeper than kMaxJsonNesting included.
template <fields::Record T>
bool Decode(std::string_view text, T& out) {
    {
        Reader reader(Slot{&out, &Take<T>});
        if (ScanPlainJson(text, reader)) return true;
    }
    // Forms the plain reader declines: read by the library's.
    out = T{};
    Reader reader(Slot{&out, &Take<T>});
    return Json::sax_parse(text, &reader);
}

}  // namespace kodrun::json_fields::direct

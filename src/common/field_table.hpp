#pragma once
// One field table per record, walked by every reader and writer of the record (YAML files, JSON
// documents, request bodies, templates), so that all of them agree on keys, names, order and omission
// rules, and a field is added in one place.
//
// The table is a constexpr function beside the record, found by argument-dependent lookup:
//   constexpr auto Fields(fields::For<Task>) {
//       return std::make_tuple(fields::Always("name", &Task::Name),
//                              fields::OmitEmpty("kindOfTask", &Task::KindOfTask));
//   }
// Its entries, walked in table order:
//   Always(key, member)      written always; read when present (absent or null leaves the member as it is)
//   OmitEmpty(key, member)   left out when empty: empty text or list, zero, false, absent, null
//   Shown(name, member)      in no file or document; shown to templates only
//   MustBeMapping(what)      a file value of the record that is not a mapping is an error calling it `what`
//   CheckedBy(check)         check(node, record) runs once the record is read from a file
// and the modifiers of a field:
//   .Named(name)    the member's name as templates and binding errors show it; by default the key
//                   with its first letter capitalised
//   .InJson(key)    the JSON key, where it differs from the file key
//   .Required()     a request binding rejects the field when it is empty
//   .ReadBy(read)   read(node, record) reads the field from the record's file node instead of the key
//   .AlsoKey(key)   files may give the field under this second key too; read only when the first key
//                   is absent or null, never written
#include <string>
#include <tuple>
#include <type_traits>

namespace YAML {
class Node;
}

namespace kodrun::fields {

// The tag the table function of a record is looked up by.
template <typename T>
struct For {};

enum class Omit { Never, WhenEmpty };

// kOwnReader: the field is read from files by its own reader (ReadBy), never by its key.
template <typename Owner, typename Member, bool kOwnReader = false>
struct Field {
    using FileReader = void (*)(const YAML::Node& node, Owner& record);
    static constexpr bool kReadByItsOwn = kOwnReader;

    // Null for a field shown to templates only.
    const char* key;
    Member Owner::*member;
    Omit omit = Omit::Never;
    const char* name = nullptr;
    const char* json_key = nullptr;
    bool required = false;
    FileReader read = nullptr;
    const char* also_key = nullptr;

    constexpr Field Named(const char* member_name) const {
        Field field = *this;
        field.name = member_name;
        return field;
    }
    constexpr Field InJson(const char* key_in_json) const {
        Field field = *this;
        field.json_key = key_in_json;
        return field;
    }
    constexpr Field Required() const {
        Field field = *this;
        field.required = true;
        return field;
    }
    constexpr Field<Owner, Member, true> ReadBy(FileReader reader) const {
        return {key, member, omit, name, json_key, required, reader, also_key};
    }
    constexpr Field AlsoKey(const char* second_key) const {
        Field field = *this;
        field.also_key = second_key;
        return field;
    }

    constexpr bool InFiles() const { return key != nullptr; }
    constexpr const char* JsonKey() const { return json_key ? json_key : key; }
    std::string Name() const {
        if (name) return name;
        std::string derived = key;
        if (!derived.empty() && derived[0] >= 'a' && derived[0] <= 'z')
            derived[0] = static_cast<char>(derived[0] - 'a' + 'A');
        return derived;
    }
};

template <typename Owner, typename Member>
constexpr Field<Owner, Member> Always(const char* key, Member Owner::*member) {
    return {key, member, Omit::Never};
}

template <typename Owner, typename Member>
constexpr Field<Owner, Member> OmitEmpty(const char* key, Member Owner::*member) {
    return {key, member, Omit::WhenEmpty};
}

template <typename Owner, typename Member>
constexpr Field<Owner, Member> Shown(const char* name, Member Owner::*member) {
    Field<Owner, Member> field{nullptr, member, Omit::Never};
    field.name = name;
    return field;
}

struct MustBeMapping {
    const char* what;
};

template <typename Owner>
struct CheckedBy {
    void (*check)(const YAML::Node& node, const Owner& record);
};

template <typename E>
inline constexpr bool kIsField = false;
template <typename Owner, typename Member, bool kOwnReader>
inline constexpr bool kIsField<Field<Owner, Member, kOwnReader>> = true;

template <typename E>
inline constexpr bool kIsCheck = false;
template <typename Owner>
inline constexpr bool kIsCheck<CheckedBy<Owner>> = true;

template <typename T>
concept Record = requires {
    Fields(For<T>{});
};

// The table, made once at compile time.
template <Record T>
inline constexpr auto kTable = Fields(For<T>{});

// Calls visit(entry) for every entry of T's table, in order.
template <Record T, typename Visit>
constexpr void VisitEntries(Visit&& visit) {
    std::apply([&](const auto&... entry) { (visit(entry), ...); }, kTable<T>);
}

// Calls visit(field) for the fields only.
template <Record T, typename Visit>
constexpr void VisitFields(Visit&& visit) {
    VisitEntries<T>([&](const auto& entry) {
        if constexpr (kIsField<std::remove_cvref_t<decltype(entry)>>) visit(entry);
    });
}

}  // namespace kodrun::fields

#pragma once
// The run-time description of a C++ type that templates see as a record: its fields and methods by
// name. A type is described once, by specialising RecordBinding (see binding.hpp), and the record
// itself stays a plain struct.
#include <cassert>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "templating/value.hpp"

namespace kodrun::templating {

// The record a field or method is reached on.
struct RecordSelf {
    RecordPtr record;
    const Owner& owner;
    bool is_mutable;
};

class RecordType {
  public:
    using FieldGetter = std::function<Value(const RecordSelf&)>;
    using MethodCall = std::function<Result<Value>(const RecordSelf&, std::span<const Value>)>;
    using TextForm = std::function<std::string(const RecordSelf&)>;

    struct Member {
        std::string name;
        FieldGetter field;  // set for a field
        MethodCall call;    // set for a method
        int min_args = 0;
        int max_args = 0;  // -1: any number from min_args on
        bool needs_mutable = false;
        bool IsMethod() const { return static_cast<bool>(call); }
    };

    explicit RecordType(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    const Member* Find(std::string_view name) const { return Find(name, HashName(name)); }
    // With the name's HashName computed beforehand, as the parser does for every field it reads.
    const Member* Find(std::string_view name, std::size_t hash) const;
    static std::size_t HashName(std::string_view name) { return Value::KeyHash(name); }
    // Members in the order they were bound; printing a record shows its fields in this order.
    const std::vector<Member>& Members() const { return members_; }
    // How the record prints, when it has a text form of its own.
    const TextForm& Text() const { return text_; }

    // Used while binding; a name is bound once.
    void Add(Member member);
    void SetText(TextForm text) { text_ = std::move(text); }

  private:
    std::string name_;
    std::vector<Member> members_;
    std::vector<std::size_t> hashes_;  // HashName of each member's name
    std::vector<int> table_;           // open addressing by hash: index into members_, or -1
    TextForm text_;
};

// Specialise for each C++ type templates may see:
//   template <> struct RecordBinding<Declaration> {
//       static constexpr std::string_view kName = "Declaration";
//       static void Bind(RecordBinder<Declaration>& b);
//   };
// The specialisation must be visible wherever the type is turned into a value.
template <typename T>
struct RecordBinding;

template <typename T>
concept BoundRecord = requires {
    { RecordBinding<T>::kName } -> std::convertible_to<std::string_view>;
};

template <BoundRecord T>
const RecordType& RecordTypeOf();

template <typename T>
RecordPtr RecordPtr::To(T& object) {
    return RecordPtr(&object, &RecordTypeOf<T>());
}

template <typename T>
T* RecordPtr::As() const {
    return type_ == &RecordTypeOf<T>() ? static_cast<T*>(object_) : nullptr;
}

template <typename T>
T& RecordPtr::Get() const {
    assert(type_ == &RecordTypeOf<T>());
    return *static_cast<T*>(object_);
}

}  // namespace kodrun::templating

#pragma once
// Conversions between C++ values and template values: how a field, a method result or a function
// result becomes a Value, and how a Value becomes the typed argument of a method or function.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "templating/record.hpp"
#include "templating/value.hpp"

namespace kodrun::templating {

// Extension point for a type that reaches templates in a form of its own, such as a variant:
//   template <> struct ValueConverter<Meta> {
//       static Value ToValue(const Meta& m, const Owner& owner, bool is_mutable);
//   };
template <typename T>
struct ValueConverter;

// ValueConverter is declared but not defined in general, so for a type without a specialisation
// this is simply false and not a compile error. The result must be exactly Value.
template <typename T>
concept HasValueConverter = requires(const T& v, const Owner& owner) {
    { ValueConverter<T>::ToValue(v, owner, true) } -> std::same_as<Value>;
};

// The last parameter of a method or function that takes any number of further arguments.
template <typename T>
struct Rest {
    // Filled by Param's LoadRest with the converted arguments from this parameter's position to
    // the end, and left empty when there are none.
    std::vector<T> items;
};

namespace detail {

// Depends on a template parameter, so a static_assert using it fires only when that branch is
// instantiated, not whenever the header is read.
template <typename>
inline constexpr bool kAlwaysFalse = false;

// This trait and those below match the exact type only. A const or reference version does not
// match, so callers strip those first.
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <typename T>
struct IsUniquePtr : std::false_type {};
template <typename T, typename D>
struct IsUniquePtr<std::unique_ptr<T, D>> : std::true_type {};

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

// Only maps keyed by std::string qualify; a map with integer keys falls through to the later
// branches of ValueOfStored.
template <typename T>
struct IsTextMap : std::false_type {};
template <typename V, typename C, typename A>
struct IsTextMap<std::map<std::string, V, C, A>> : std::true_type {};
template <typename V, typename H, typename E, typename A>
struct IsTextMap<std::unordered_map<std::string, V, H, E, A>> : std::true_type {};

template <typename T>
struct IsVariant : std::false_type {};
template <typename... T>
struct IsVariant<std::variant<T...>> : std::true_type {};

template <typename T>
struct IsRest : std::false_type {};
template <typename T>
struct IsRest<Rest<T>> : std::true_type {};

template <typename T>
struct IsResult : std::false_type {};
template <typename T>
struct IsResult<tl::expected<T, Error>> : std::true_type {};
template <typename T>
struct IsResult<Result<T>> : std::true_type {};

}  // namespace detail

// ---- C++ to template values ----

// A value viewing stored (a field, an element, a referenced result) kept alive by owner.
template <typename T>
Value ValueOfStored(const T& stored, const Owner& owner, bool is_mutable);

// An empty pointer to (or optional of) a T.
template <typename T>
Value NilPointerOf() {
    // Nil for a bound record still carries its record type, while nil for other types has none.
    if constexpr (BoundRecord<std::remove_const_t<T>>) {
        return Value::NilPointer(&RecordTypeOf<std::remove_const_t<T>>());
    } else {
        return Value::NilPointer();
    }
}

namespace detail {

// Gives a vector type the untyped functions a list value calls. The void pointer must point to
// exactly a V, which ValueOfStored ensures by pairing the address with this type's kOps. The index
// is not checked here.
template <typename V>
struct VectorListOps {
    static std::size_t Size(const void* list) { return static_cast<const V*>(list)->size(); }
    static Value At(const void* list, std::size_t index, const Owner& owner, bool is_mutable) {
        const V& items = *static_cast<const V*>(list);
        // std::vector<bool> packs its bits and returns a proxy instead of a reference, so there is
        // no element to view and the bit is copied out.
        if constexpr (std::is_same_v<typename V::value_type, bool>) {
            return Value(static_cast<bool>(items[index]));
        } else {
            return ValueOfStored(items[index], owner, is_mutable);
        }
    }
    static constexpr ListOps kOps{&Size, &At};
};

template <typename M>
struct TextMapOps {
    static const M& Get(const void* map) { return *static_cast<const M*>(map); }
    static std::size_t Size(const void* map) { return Get(map).size(); }
    static bool Find(const void* map, std::string_view key, std::size_t, const Owner& owner, bool is_mutable,
                     Value& out) {
        const M& entries = Get(map);
        auto it = [&] {
            // Searches with the string_view directly when the map's lookup accepts it. Otherwise a
            // temporary std::string is built for the key.
            if constexpr (requires { entries.find(key); }) {
                return entries.find(key);
            } else {
                return entries.find(std::string(key));
            }
        }();
        // On a miss, out is left as it was, so callers must look at the return value.
        if (it == entries.end()) return false;
        out = ValueOfStored(it->second, owner, is_mutable);
        return true;
    }
    static void Entries(const void* map, const Owner& owner, bool is_mutable, MapEntries& out) {
        for (const auto& [key, value] : Get(map)) {
            // Adds to out without clearing it. Values are views into the map and share its owner
            // and mutability.
            out.emplace_back(key, ValueOfStored(value, owner, is_mutable));
        }
        if constexpr (!std::is_same_v<M, std::map<std::string, typename M::mapped_type,
                                                  typename M::key_compare, typename M::allocator_type>>) {
            std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        }
    }
    static constexpr MapOps kOps{&Size, &Find, &Entries};
};

}  // namespace detail

template <typename T>
Value ValueOfStored(const T& stored, const Owner& owner, bool is_mutable) {
    using namespace detail;
    // Tested first, so a specialisation wins over the built-in handling, even for a type that a
    // later branch would accept.
    if constexpr (HasValueConverter<T>) {
        return ValueConverter<T>::ToValue(stored, owner, is_mutable);
    } else if constexpr (std::is_same_v<T, Value>) {
        return stored;
    } else if constexpr (std::is_same_v<T, bool>) {
        // bool and char are integral types too, so they must be matched before the general integer
        // branch. A char becomes its number: 'A' gives 65.
        return Value(stored);
    } else if constexpr (std::is_same_v<T, char>) {
        return Value(static_cast<std::int64_t>(stored));
    } else if constexpr (std::is_integral_v<T>) {
        return Value(stored);
    } else if constexpr (std::is_floating_point_v<T>) {
        return Value(static_cast<double>(stored));
    } else if constexpr (std::is_enum_v<T>) {
        // An enum reaches templates as its number, not as the name of its enumerator.
        return Value(static_cast<std::int64_t>(stored));
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
        // The characters are not copied, so the text must stay in place and unchanged for as long
        // as the value is used.
        return Value::StringRef(stored, owner);
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        return stored ? Value::StringRef(stored, owner) : Value::NilPointer();
    } else if constexpr (std::is_same_v<T, std::monostate>) {
        return Value::Null();
    } else if constexpr (IsVariant<T>::value) {
        // The variant itself is invisible to templates: they see the alternative it holds,
        // converted by that alternative's own rules. A std::monostate becomes null.
        return std::visit([&](const auto& held) { return ValueOfStored(held, owner, is_mutable); }, stored);
    } else if constexpr (IsOptional<T>::value) {
        return stored ? ValueOfStored(*stored, owner, is_mutable) : NilPointerOf<typename T::value_type>();
    } else if constexpr (IsSharedPtr<T>::value) {
        // The pointer shares ownership of what it points to; its constness is the pointee's.
        using E = typename T::element_type;
        if (!stored) return NilPointerOf<E>();
        // The owner passed in is replaced by the pointer itself, so an item taken from a vector of
        // shared pointers stays alive even after the vector is gone.
        return ValueOfStored<std::remove_const_t<E>>(*stored, Owner(stored), !std::is_const_v<E>);
    } else if constexpr (std::is_pointer_v<T> || IsUniquePtr<T>::value) {
        using E = std::remove_reference_t<decltype(*stored)>;
        if (!stored) return NilPointerOf<E>();
        // Keeps the owner passed in, because neither kind of pointer can share ownership.
        // Mutability comes from the pointee alone: a T* in a read-only object still gives a
        // changeable view, a const T* never does.
        return ValueOfStored<std::remove_const_t<E>>(*stored, owner, !std::is_const_v<E>);
    } else if constexpr (IsVector<T>::value) {
        // Stores the address of the vector, not its items. Later changes to the vector therefore
        // show through, and the vector must not move while the value is in use.
        return Value::ListRef(&stored, &VectorListOps<T>::kOps, owner, is_mutable);
    } else if constexpr (IsTextMap<T>::value) {
        return Value::MapRef(&stored, &TextMapOps<T>::kOps, owner, is_mutable);
    } else if constexpr (BoundRecord<T>) {
        // Mutable or not, the record is bound as one type; is_mutable says whether it may be changed.
        return Value::RecordRef(RecordPtr::To(const_cast<T&>(stored)), owner, is_mutable);
    } else {
        static_assert(kAlwaysFalse<T>,
                      "this type cannot be shown to templates: bind it with RecordBinding or specialise "
                      "ValueConverter");
    }
}

// A value that owns a copy of value (moved when it is a temporary).
template <typename T>
Value ValueOfTemporary(T&& value) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, Value>) {
        return std::forward<T>(value);
    } else if constexpr (std::is_arithmetic_v<D> || std::is_enum_v<D>) {
        // The number is copied into the value, so no owner is needed.
        return ValueOfStored(value, nullptr, false);
    } else if constexpr (std::is_same_v<D, std::string>) {
        return Value(std::string(std::forward<T>(value)));
    } else if constexpr (std::is_same_v<D, std::string_view>) {
        // Copied because a string_view does not own its characters, and nothing here could keep
        // them alive.
        return Value(std::string(value));
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        return value ? Value(std::string(value)) : Value::NilPointer();
    } else if constexpr (detail::IsOptional<D>::value) {
        // Unwraps the optional and treats its content as a temporary in turn, so an inner string
        // is moved when the optional was one.
        return value ? ValueOfTemporary(*std::forward<T>(value)) : NilPointerOf<typename D::value_type>();
    } else if constexpr (detail::IsSharedPtr<D>::value || std::is_pointer_v<D>) {
        // A shared pointer brings its own ownership. A raw pointer has none to give, so the result
        // is a view that the caller must keep valid.
        return ValueOfStored(value, nullptr, true);
    } else {
        // Moves the object to the heap and then views it there. A returned vector of strings, for
        // example, becomes a list whose items point into the holder and keep it alive. The view is
        // mutable because the copy belongs to this value alone.
        auto holder = std::make_shared<D>(std::forward<T>(value));
        // The reference is taken before the call because the holder is moved from within it, and
        // using *holder in the same argument list would depend on evaluation order.
        const D& stored = *holder;
        return ValueOfStored(stored, Owner(std::move(holder)), true);
    }
}

// The value of what produce() returns, a method's or function's result: references and pointers view
// storage that owner keeps alive, values are owned, and an error result stays an error.
template <typename R, typename Produce>
Result<Value> ProduceValue(Produce&& produce, const Owner& owner, bool is_mutable) {
    using D = std::remove_cvref_t<R>;
    if constexpr (detail::IsResult<D>::value) {
        auto result = produce();
        if (!result) return tl::unexpected(result.error());
        using Inner = typename D::value_type;
        // Starts again with the type inside the result, so a wrapped pointer is viewed and a
        // wrapped object is owned, just as if returned directly. Handing it over as an rvalue lets
        // the object be moved out.
        return ProduceValue<Inner>([&]() -> Inner&& { return std::move(*result); }, owner, is_mutable);
    } else if constexpr (std::is_lvalue_reference_v<R>) {
        using E = std::remove_reference_t<R>;
        R stored = produce();
        // A reference is changeable only if it is non-const and the object it came from is
        // changeable too.
        return ValueOfStored<std::remove_const_t<E>>(stored, owner, is_mutable && !std::is_const_v<E>);
    } else if constexpr (std::is_pointer_v<D>) {
        using E = std::remove_pointer_t<D>;
        D pointer = produce();
        if (!pointer) return NilPointerOf<E>();
        // The owner is passed along to cover what the pointer refers to. Here is_mutable is not
        // consulted: the constness of the pointee decides.
        return ValueOfStored<std::remove_const_t<E>>(*pointer, owner, !std::is_const_v<E>);
    } else {
        return ValueOfTemporary(produce());
    }
}

// A view of object for as long as the caller keeps it alive (for example the data of one execution).
template <typename T>
Value ValueRef(T& object) {
    // No owner is recorded, so nothing reached through the view extends the life of object. A
    // const T gives a read-only view.
    return ValueOfStored<std::remove_const_t<T>>(object, nullptr, !std::is_const_v<T>);
}

// A value sharing ownership of object.
template <typename T>
Value ValueOf(std::shared_ptr<T> object) {
    // An empty pointer gives nil. Otherwise the shared pointer branch of ValueOfStored copies the
    // pointer in as the owner.
    return ValueOfStored(object, nullptr, !std::is_const_v<T>);
}

// A value holding its own copy of object.
template <typename T>
Value ToValue(T&& object) {
    return ValueOfTemporary(std::forward<T>(object));
}

// ---- Template values to C++ arguments ----

namespace detail {

inline Error WrongType(std::string_view expected, const Value& got) {
    if (got.IsNil())
        return Error::Of(ErrorKind::InvalidInput, "invalid value; expected " + std::string(expected));
    return Error::Of(ErrorKind::InvalidInput,
                     "wrong type for value; expected " + std::string(expected) + "; got " + TypeName(got));
}

// How an argument of declared type P is held while a call runs (Storage), filled from a Value (Load)
// and handed to the callee (Pass).
template <typename P>
struct Param;

// Converts to a type that is held by value. Name is the type as shown in error messages; Load
// fills out, or returns the error. After an error the content of out is not to be used.
template <typename D>
struct ValueParam;

template <>
struct ValueParam<Value> {
    static std::string Name() { return "interface {}"; }
    static std::optional<Error> Load(const Value& v, Value& out) {
        // Takes a value of any kind, nil included, so this conversion cannot fail.
        out = v;
        return std::nullopt;
    }
};

template <>
struct ValueParam<std::string> {
    static std::string Name() { return "string"; }
    static std::optional<Error> Load(const Value& v, std::string& out) {
        if (v.kind() != Value::Kind::String) return WrongType(Name(), v);
        out.assign(v.AsString());
        return std::nullopt;
    }
};

template <>
struct ValueParam<std::string_view> {
    static std::string Name() { return "string"; }
    static std::optional<Error> Load(const Value& v, std::string_view& out) {
        if (v.kind() != Value::Kind::String) return WrongType(Name(), v);
        // Borrows the text instead of copying it, so the argument values have to outlive the call.
        // The std::string version above makes its own copy.
        out = v.AsString();
        return std::nullopt;
    }
};

template <>
struct ValueParam<bool> {
    static std::string Name() { return "bool"; }
    static std::optional<Error> Load(const Value& v, bool& out) {
        if (v.kind() != Value::Kind::Bool) return WrongType(Name(), v);
        out = v.AsBool();
        return std::nullopt;
    }
};

template <typename I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct ValueParam<I> {
    static std::string Name() { return std::is_signed_v<I> ? "int" : "uint"; }
    static std::optional<Error> Load(const Value& v, I& out) {
        bool fits = false;
        if (v.kind() == Value::Kind::Int) {
            fits = std::in_range<I>(v.AsInt());
            out = static_cast<I>(v.AsInt());
        } else if (v.kind() == Value::Kind::Uint) {
            fits = std::in_range<I>(v.AsUint());
            out = static_cast<I>(v.AsUint());
        } else {
            return WrongType(Name(), v);
        }
        if (!fits) return Error::Of(ErrorKind::InvalidInput, "value out of range for " + Name());
        return std::nullopt;
    }
};

template <typename F>
requires std::is_floating_point_v<F>
struct ValueParam<F> {
    static std::string Name() { return "float64"; }
    static std::optional<Error> Load(const Value& v, F& out) {
        switch (v.kind()) {
            case Value::Kind::Float:
                out = static_cast<F>(v.AsFloat());
                return std::nullopt;
            case Value::Kind::Int:  // a number literal such as 3 is fine where a float is wanted
                // Large integers are rounded to the nearest value the float type can hold:
                // 9007199254740993 becomes 9007199254740992 in a double.
                out = static_cast<F>(v.AsInt());
                return std::nullopt;
            case Value::Kind::Uint:
                out = static_cast<F>(v.AsUint());
                return std::nullopt;
            default:
                return WrongType(Name(), v);
        }
    }
};

template <typename E>
struct ValueParam<std::optional<E>> {
    static std::string Name() { return ValueParam<E>::Name(); }
    static std::optional<Error> Load(const Value& v, std::optional<E>& out) {
        // Nil means "no value" and is not an error. Anything else must convert to E, and the
        // messages name E without mentioning that it is optional.
        if (v.IsNil()) {
            out.reset();
            return std::nullopt;
        }
        E item{};
        if (auto error = ValueParam<E>::Load(v, item)) return error;
        out = std::move(item);
        return std::nullopt;
    }
};

template <typename E>
struct ValueParam<std::vector<E>> {
    static std::string Name() { return "[]" + ValueParam<E>::Name(); }
    static std::optional<Error> Load(const Value& v, std::vector<E>& out) {
        if (v.kind() != Value::Kind::List) return WrongType(Name(), v);
        out.clear();
        out.reserve(v.Size());
        for (std::size_t i = 0; i < v.Size(); ++i) {
            E item{};
            // Stops at the first item that does not convert. The error names the item type, so a
            // text inside a list wanted as []int is reported as expecting int.
            if (auto error = ValueParam<E>::Load(v.At(i), item)) return error;
            out.push_back(std::move(item));
        }
        return std::nullopt;
    }
};

// A bound record reached by reference; mutable says the callee may change it.
template <typename T, bool kMutable>
std::optional<Error> LoadRecord(const Value& v, T*& out, bool allow_nil) {
    if (allow_nil && v.IsNil()) {
        out = nullptr;
        return std::nullopt;
    }
    out = v.Record().As<T>();
    if (!out) return WrongType(RecordTypeOf<T>().Name(), v);
    if (kMutable && !v.IsMutable())
        return Error::Of(ErrorKind::InvalidInput, "can't change read-only " + RecordTypeOf<T>().Name());
    return std::nullopt;
}

template <typename P>
struct Param {
    using D = std::remove_cvref_t<P>;
    using Storage = D;
    static std::optional<Error> Load(const Value& v, Storage& out) { return ValueParam<D>::Load(v, out); }
    // The parentheses matter: with decltype(auto), (stored) yields a reference to the slot, so a
    // reference parameter binds to storage that lives through the call. A by-value parameter gets
    // the slot's content moved out.
    static decltype(auto) Pass(Storage& stored) {
        if constexpr (std::is_reference_v<P>) {
            return (stored);
        } else {
            return std::move(stored);
        }
    }
};

template <typename P>
requires BoundRecord<std::remove_cvref_t<P>>
struct Param<P> {
    using T = std::remove_cvref_t<P>;
    // True for T& only. Neither T, const T& nor T&& asks for a changeable record.
    static constexpr bool kMutable =
        std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;
    using Storage = T*;
    static std::optional<Error> Load(const Value& v, Storage& out) {
        // Nil is not allowed here because Pass dereferences the pointer.
        return LoadRecord<T, kMutable>(v, out, false);
    }
    // The return type does the work: a reference parameter gets the original record, while a
    // by-value one gets a copy made here.
    static P Pass(Storage& stored) { return *stored; }
};

template <typename T>
requires BoundRecord<std::remove_const_t<T>>
struct Param<T*> {
    using R = std::remove_const_t<T>;
    using Storage = R*;
    static std::optional<Error> Load(const Value& v, Storage& out) {
        // A T* parameter needs a changeable record and a const T* does not. Nil arrives in the
        // callee as nullptr.
        return LoadRecord<R, !std::is_const_v<T>>(v, out, true);
    }
    static T* Pass(Storage& stored) { return stored; }
};

template <typename P>
requires IsRest<std::remove_cvref_t<P>>::value struct Param<P> {
    using Storage = std::remove_cvref_t<P>;
    using Item = typename decltype(Storage::items)::value_type;
    static std::optional<Error> LoadRest(std::span<const Value> values, Storage& out) {
        out.items.clear();
        for (const Value& v : values) {
            // Each item goes through the same Load and Pass as a single parameter of that type, so
            // Rest also works with pointers to records. The first failure ends the loading.
            typename Param<Item>::Storage item{};
            if (auto error = Param<Item>::Load(v, item)) return error;
            out.items.push_back(Param<Item>::Pass(item));
        }
        return std::nullopt;
    }
    static decltype(auto) Pass(Storage& stored) {
        if constexpr (std::is_reference_v<P>) {
            return (stored);
        } else {
            return std::move(stored);
        }
    }
};

template <typename... P>
struct ParamList {
    static constexpr std::size_t kCount = sizeof...(P);
    static constexpr bool kVariadic = [] {
        // The branch is needed for an empty parameter list, where kCount - 1 would wrap around and
        // there is no last type to inspect.
        if constexpr (kCount == 0) {
            return false;
        } else {
            return IsRest<std::remove_cvref_t<std::tuple_element_t<kCount - 1, std::tuple<P...>>>>::value;
        }
    }();
    // For (int, Rest<std::string>) the count is 2, so at least 1 argument is needed and the
    // maximum is -1, no limit. For (int, std::string) both are 2.
    static constexpr int kMinArgs = static_cast<int>(kVariadic ? kCount - 1 : kCount);
    static constexpr int kMaxArgs = kVariadic ? -1 : static_cast<int>(kCount);
};

template <typename P, std::size_t I>
std::optional<Error> LoadParam(std::span<const Value> args, typename Param<P>::Storage& out) {
    if constexpr (IsRest<std::remove_cvref_t<P>>::value) {
        return Param<P>::LoadRest(args.subspan(I), out);
    } else {
        // There is no bounds check here, so the number of arguments must have been verified
        // against kMinArgs beforehand.
        return Param<P>::Load(args[I], out);
    }
}

// Turns the optional error into a bool, the form the && fold in CallWithArgs needs.
template <typename P, std::size_t I>
bool LoadInto(std::span<const Value> args, typename Param<P>::Storage& out, Error& error) {
    auto failure = LoadParam<P, I>(args, out);
    if (!failure) return true;
    error = std::move(*failure);
    return false;
}

template <typename... P, typename Body, std::size_t... I>
Result<Value> CallWithArgs([[maybe_unused]] std::span<const Value> args, Body&& body,
                           std::index_sequence<I...>) {
    // The slots live until body returns, which is what keeps reference parameters valid during the
    // call.
    std::tuple<typename Param<P>::Storage...> storage;
    Error error;
    // The fold runs from left to right and stops at the first failure, so error describes the
    // leftmost bad argument and later ones are not converted.
    bool loaded = (LoadInto<P, I>(args, std::get<I>(storage), error) && ...);
    if (!loaded) return tl::unexpected(std::move(error));
    return body(Param<P>::Pass(std::get<I>(storage))...);
}

}  // namespace detail

// Converts args (their number already checked against ParamList<P...>) to P... and calls body with them.
template <typename... P, typename Body>
Result<Value> CallWithArgs(std::span<const Value> args, Body&& body) {
    // Adds the index sequence that pairs each parameter type with its position in args.
    return detail::CallWithArgs<P...>(args, std::forward<Body>(body), std::index_sequence_for<P...>{});
}

}  // namespace kodrun::templating

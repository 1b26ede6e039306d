#pragma once
// Binding C++ types as template records. A type is described once, next to where it is shown to
// templates:
//
//   template <> struct kodrun::templating::RecordBinding<Object> {
//       static constexpr std::string_view kName = "Object";
//       static void Bind(RecordBinder<Object>& b) {
//           b.Field("Prefix", &Object::Prefix)
//            .Method("GetPrefix", &Object::GetPrefix)                      // const member function
//            .Method("HasKey", [](const Object& o, const std::string& key) { return o.Meta.contains(key); });
//       }
//   };
//
// Fields are read in place; methods receive their arguments converted to their declared C++ types and
// return a value, or a Result whose error ends the execution. Non-const methods need a mutable record.
#include <string>
#include <type_traits>
#include <utility>

#include "templating/convert.hpp"
#include "templating/record.hpp"

namespace kodrun::templating {

namespace detail {

template <typename... T>
struct TypeList {};

template <typename F>
struct CallableTraits : CallableTraits<decltype(&F::operator())> {};
template <typename R, typename... A>
struct CallableTraits<R (*)(A...)> {
    using Return = R;
    using Args = TypeList<A...>;
};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...) const> {
    using Return = R;
    using Args = TypeList<A...>;
};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...)> {
    using Return = R;
    using Args = TypeList<A...>;
};
template <typename R, typename... A>
struct CallableTraits<R (*)(A...) noexcept> : CallableTraits<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...) const noexcept> : CallableTraits<R (C::*)(A...) const> {};
template <typename C, typename R, typename... A>
struct CallableTraits<R (C::*)(A...) noexcept> : CallableTraits<R (C::*)(A...)> {};

template <typename R>
constexpr void CheckReturnsValue() {
    static_assert(!std::is_void_v<R>, "a method or function shown to templates must return a value");
}

}  // namespace detail

template <typename T>
class RecordBinder {
  public:
    explicit RecordBinder(RecordType& type) : type_(type) {}

    template <typename M>
    requires(!std::is_function_v<M>) RecordBinder& Field(std::string name, M T::*member) {
        RecordType::Member entry;
        entry.name = std::move(name);
        entry.field = [member](const RecordSelf& self) {
            const T& object = self.record.Get<T>();
            return ValueOfStored<std::remove_const_t<M>>(object.*member, self.owner,
                                                         self.is_mutable && !std::is_const_v<M>);
        };
        type_.Add(std::move(entry));
        return *this;
    }

    // Member functions; a non-const one needs a mutable record.
    template <typename R, typename... P>
    RecordBinder& Method(std::string name, R (T::*method)(P...) const) {
        return MemberFunction<R, P...>(std::move(name), false, method);
    }
    template <typename R, typename... P>
    RecordBinder& Method(std::string name, R (T::*method)(P...) const noexcept) {
        return MemberFunction<R, P...>(std::move(name), false, method);
    }
    template <typename R, typename... P>
    RecordBinder& Method(std::string name, R (T::*method)(P...)) {
        return MemberFunction<R, P...>(std::move(name), true, method);
    }
    template <typename R, typename... P>
    RecordBinder& Method(std::string name, R (T::*method)(P...) noexcept) {
        return MemberFunction<R, P...>(std::move(name), true, method);
    }

    // A callable whose first parameter is the record (const T& or T&), followed by the arguments.
    template <typename F>
    requires(!std::is_member_function_pointer_v<F>) RecordBinder& Method(std::string name, F function) {
        using Traits = detail::CallableTraits<std::decay_t<F>>;
        return MethodFromList<typename Traits::Return>(std::move(name), std::move(function),
                                                       typename Traits::Args{});
    }

    // How the record prints, instead of its fields in braces: text(const T&) -> std::string.
    template <typename F>
    RecordBinder& Text(F text) {
        type_.SetText([text](const RecordSelf& self) -> std::string {
            return text(std::as_const(self.record.Get<T>()));
        });
        return *this;
    }

  private:
    template <typename R, typename... P, typename M>
    RecordBinder& MemberFunction(std::string name, bool needs_mutable, M method) {
        return AddMethod<R, P...>(std::move(name), needs_mutable, [method](T& object, auto&&... args) -> R {
            return (object.*method)(std::forward<decltype(args)>(args)...);
        });
    }

    template <typename R, typename... P, typename Invoke>
    RecordBinder& AddMethod(std::string name, bool needs_mutable, Invoke invoke) {
        detail::CheckReturnsValue<R>();
        using List = detail::ParamList<P...>;
        RecordType::Member entry;
        entry.name = std::move(name);
        entry.min_args = List::kMinArgs;
        entry.max_args = List::kMaxArgs;
        entry.needs_mutable = needs_mutable;
        entry.call = [invoke](const RecordSelf& self, std::span<const Value> args) -> Result<Value> {
            return CallWithArgs<P...>(args, [&](auto&&... converted) -> Result<Value> {
                return ProduceValue<R>(
                    [&]() -> decltype(auto) {
                        return invoke(self.record.Get<T>(), std::forward<decltype(converted)>(converted)...);
                    },
                    self.owner, self.is_mutable);
            });
        };
        type_.Add(std::move(entry));
        return *this;
    }

    template <typename R, typename F, typename Self, typename... P>
    RecordBinder& MethodFromList(std::string name, F function, detail::TypeList<Self, P...>) {
        static_assert(std::is_same_v<std::remove_cvref_t<Self>, T> && std::is_lvalue_reference_v<Self>,
                      "the first parameter of a bound method is the record, as const T& or T&");
        constexpr bool kNeedsMutable = !std::is_const_v<std::remove_reference_t<Self>>;
        return AddMethod<R, P...>(std::move(name), kNeedsMutable, [function](T& object, auto&&... args) -> R {
            return function(object, std::forward<decltype(args)>(args)...);
        });
    }

    RecordType& type_;
};

template <BoundRecord T>
const RecordType& RecordTypeOf() {
    static const RecordType type = [] {
        RecordType described{std::string(RecordBinding<T>::kName)};
        RecordBinder<T> binder(described);
        RecordBinding<T>::Bind(binder);
        return described;
    }();
    return type;
}

}  // namespace kodrun::templating

#pragma once
// Functions templates call by name ({{name arg ...}}): the built-in ones and those a caller adds.
#include <functional>
#include <map>
#include <span>
#include <string>

#include "common/result.hpp"
#include "templating/binding.hpp"
#include "templating/value.hpp"

namespace kodrun::templating {

struct Function {
    std::function<Result<Value>(std::span<const Value> args)> call;
    int min_args = 0;
    int max_args = -1;  // -1: any number from min_args on
};

using FuncMap = std::map<std::string, Function, std::less<>>;

// A template function from a typed C++ callable, e.g. MakeFunction([](const std::string& s, int n) {...}).
// Arguments are converted to the declared parameter types (a last parameter Rest<T> takes the remaining
// ones); a Result return value whose error is set ends the execution with it.
template <typename F>
Function MakeFunction(F function) {
    using Traits = detail::CallableTraits<std::decay_t<F>>;
    using R = typename Traits::Return;
    detail::CheckReturnsValue<R>();
    return [&]<typename... P>(detail::TypeList<P...>) {
        using List = detail::ParamList<P...>;
        Function made;
        made.min_args = List::kMinArgs;
        made.max_args = List::kMaxArgs;
        made.call = [function = std::move(function)](std::span<const Value> args) -> Result<Value> {
            return CallWithArgs<P...>(args, [&](auto&&... converted) -> Result<Value> {
                return ProduceValue<R>(
                    [&]() -> decltype(auto) {
                        return function(std::forward<decltype(converted)>(converted)...);
                    },
                    nullptr, true);
            });
        };
        return made;
    }(typename Traits::Args{});
}

}  // namespace kodrun::templating

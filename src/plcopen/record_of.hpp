#pragma once
// One template for a record whether it is const or not: the encoder walks const records and the
// decoder fills them; a lookup hands out const elements from a const owner and mutable ones otherwise.
#include <concepts>
#include <type_traits>

namespace kodrun::plcopen {

// S is the record T, const or not.
template <typename S, typename T>
concept Of = std::same_as<std::remove_const_t<S>, T>;

// T, const when Owner is.
template <typename Owner, typename T>
using ConstLike = std::conditional_t<std::is_const_v<Owner>, const T, T>;

}  // namespace kodrun::plcopen

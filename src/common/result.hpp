#pragma once
// Errors are values: an operation that can fail returns Result<T>; Error holds the exact user-facing text.
#include <string>
#include <utility>

#include <fmt/format.h>
#include <tl/expected.hpp>

namespace kodrun {

struct Error {
    std::string text;
    const std::string& what() const { return text; }
    bool operator==(const Error&) const = default;
};

template <typename T = void>
using Result = tl::expected<T, Error>;

// fail("no types found for platform '{}'", p) builds the error side of any Result.
template <typename... Args>
tl::unexpected<Error> fail(fmt::format_string<Args...> format, Args&&... args) {
    return tl::unexpected<Error>(Error{fmt::format(format, std::forward<Args>(args)...)});
}

inline tl::unexpected<Error> fail(Error error) { return tl::unexpected<Error>(std::move(error)); }

}  // namespace kodrun

#pragma once
// Errors are values: an operation that can fail returns Result<T>; Error holds the exact user-facing text
// and a kind. Callers that treat some failures differently branch on the kind, never on the text.
#include <string>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <tl/expected.hpp>

namespace kodrun {

enum class ErrorKind {
    Internal,      // a fault of this program or a failure nobody branches on
    InvalidInput,  // a request, option or document that is not acceptable as given
    NotFound,      // a lookup that found nothing
    IO,            // reading or writing a file or folder failed
    Remote,        // a peer service was not reached, or answered with a failure or an unusable answer
    Timeout,       // a peer did not answer within the time limit
    MissingTag,    // a DMS answer lacks the tag that would place it; the reader skips such answers
    Cancelled,     // the service is shutting down, or the client that asked has gone
};

// "invalid input", for log lines and messages.
const char* ErrorKindName(ErrorKind kind);

struct Error {
    std::string text;
    ErrorKind kind = ErrorKind::Internal;

    static Error Of(ErrorKind kind, std::string text) { return Error{std::move(text), kind}; }
    const std::string& what() const { return text; }
    // Errors with the same text but of different kinds are different errors.
    bool operator==(const Error&) const = default;
};

// Marked [[nodiscard]]: a failure dropped without a word is how errors get lost. Where a result is
// dropped on purpose, Ignore says so and why.
template <typename T = void>
class [[nodiscard]] Result : public tl::expected<T, Error> {
  public:
    using tl::expected<T, Error>::expected;
    Result() = default;
    // What the expected's own operations (and_then, map, ...) give back.
    Result(tl::expected<T, Error> other) : tl::expected<T, Error>(std::move(other)) {}
};

// Drops a result on purpose; `why` tells the reader what makes its failure harmless here.
template <typename T>
void Ignore(const Result<T>& /*result*/, const char* /*why*/) {}

// fail(ErrorKind::NotFound, "no types found for platform '{}'", p) builds the error side of any Result.
// The kind is named where the error arises, so that callers may decide on it and the log shows it.
template <typename... Args>
tl::unexpected<Error> fail(ErrorKind kind, fmt::format_string<Args...> format, Args&&... args) {
    return tl::unexpected<Error>(Error::Of(kind, fmt::format(format, std::forward<Args>(args)...)));
}

inline tl::unexpected<Error> fail(Error error) {
    return tl::unexpected<Error>(std::move(error));
}

}  // namespace kodrun

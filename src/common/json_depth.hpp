#pragma once
// The one nesting limit for JSON from outside (requests, DMS answers, state posts, template data, watch
// file lines). The parser does not recurse, but printing, converting and freeing a value nested tens of
// thousands deep does, and nothing this service reads needs more than a few levels.
#include <string_view>

#include "common/result.hpp"

namespace kodrun {

inline constexpr int kMaxJsonNesting = 64;

// True when the text opens more than `limit` arrays or objects inside each other. A plain scan: it
// counts brackets outside strings and needs no valid JSON.
bool NestsDeeperThan(std::string_view text, int limit = kMaxJsonNesting);

// "<what> nests deeper than 64 levels" as an error of the given kind when the text does.
Result<void> CheckJsonNesting(std::string_view text, std::string_view what,
                              ErrorKind kind = ErrorKind::InvalidInput);

}  // namespace kodrun

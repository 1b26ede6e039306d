/*
 * Turns a route pattern into a list of literal and parameter segments once, in the constructor,
 * and then tests request paths against that list. Match cuts the path itself rather than calling
 * Split, and gives up at the first segment that does not fit.
 */
#include "framework/path_pattern.hpp"

#include "common/text_case.hpp"

namespace kodrun::framework {
namespace {

// The segments between "/"; an empty path and "/" have none.
std::vector<std::string_view> Split(std::string_view path) {
    std::vector<std::string_view> parts;
    if (path.starts_with('/')) path.remove_prefix(1);
    while (!path.empty()) {
        const size_t end = path.find('/');
        parts.push_back(path.substr(0, end));
        if (end == std::string_view::npos) break;
        path.remove_prefix(end + 1);
        if (path.empty()) parts.emplace_back();  // keeps a trailing "/" visible to Match
    }
    return parts;
}

}  // namespace

PathPattern::PathPattern(std::string_view pattern) {
    for (std::string_view part : Split(pattern)) {
        // Empty parts are dropped, so the pattern "/a//b/" yields the same two segments as "/a/b".
        if (part.empty()) continue;
        // A lone ":" has no name to store and stays a literal.
        if (part.size() > 1 && part.front() == ':') {
            segments_.push_back({std::string(part.substr(1)), true});
        } else {
            segments_.push_back({std::string(part), false});
        }
    }
}

std::optional<PathPattern::Params> PathPattern::Match(std::string_view path) const {
    if (!path.starts_with('/')) return std::nullopt;
    // Walked in place: every route is tried in turn on every request, and most do not match.
    std::string_view rest = path.substr(1);
    // Taken before the trailing "/" goes: "/" has no segments, while "//" still has an empty one
    // and is refused.
    const bool no_segments = rest.empty();
    if (rest.ends_with('/')) rest.remove_suffix(1);  // one trailing "/"
    Params params;
    size_t matched = 0;
    for (bool more = !no_segments; more;) {
        const size_t end = rest.find('/');
        const std::string_view part = rest.substr(0, end);
        more = end != std::string_view::npos;
        if (more) rest.remove_prefix(end + 1);
        // The count is checked before segments_ is indexed, so a path longer than the pattern ends
        // here.
        if (matched == segments_.size() || part.empty()) return std::nullopt;
        const Segment& segment = segments_[matched++];
        if (segment.parameter) {
            // If a pattern repeats a parameter name, emplace keeps the first value.
            params.emplace(segment.text, std::string(part));
        } else if (!EqualsIgnoringCase(part, segment.text)) {
            return std::nullopt;
        }
    }
    // The path ran out before the pattern did.
    if (matched != segments_.size()) return std::nullopt;
    return params;
}

}  // namespace kodrun::framework

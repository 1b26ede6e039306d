/*
 * Compiles a route pattern into literal and parameter segments, then compares a request path with
 * them one by one. Both sides go through the same Split, but only the pattern drops all its empty
 * segments.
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
        // "/a/" gives "a" and ""; "/a//" gives "a", "" and "".
        if (path.empty()) parts.emplace_back();  // keeps a trailing "/" visible to Match
    }
    return parts;
}

}  // namespace

PathPattern::PathPattern(std::string_view pattern) {
    for (std::string_view part : Split(pattern)) {
        if (part.empty()) continue;
        // A lone ":" has no name and counts as a literal.
        if (part.size() > 1 && part.front() == ':') {
            segments_.push_back({std::string(part.substr(1)), true});
        } else {
            segments_.push_back({std::string(part), false});
        }
    }
}

std::optional<PathPattern::Params> PathPattern::Match(std::string_view path) const {
    if (!path.starts_with('/')) return std::nullopt;
    std::vector<std::string_view> parts = Split(path);
    if (!parts.empty() && parts.back().empty()) parts.pop_back();  // one trailing "/"
    if (parts.size() != segments_.size()) return std::nullopt;
    Params params;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Segment& segment = segments_[i];
        // After the pop, "/a//" still has the parts "a" and "", so it reaches this check against
        // "/a/:x" and fails.
        if (parts[i].empty()) return std::nullopt;
        if (segment.parameter) {
            // If a pattern repeats a name, emplace keeps the first value.
            params.emplace(segment.text, std::string(parts[i]));
        } else if (!EqualsIgnoringCase(parts[i], segment.text)) {
            return std::nullopt;
        }
    }
    return params;
}

}  // namespace kodrun::framework

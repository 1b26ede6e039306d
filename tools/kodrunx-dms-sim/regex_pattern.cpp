#include "kodrunx-dms-sim/regex_pattern.hpp"

#include <optional>
#include <regex>
#include <vector>

#include <re2/re2.h>

namespace kodrun::dmssim {

struct RegexPattern::Impl {
    // RE2 form: none of `forbidden` may match at the start, and `rest` must match.
    std::vector<std::unique_ptr<RE2>> forbidden;
    std::unique_ptr<RE2> rest;
    // ECMAScript form, used when `rest` is null.
    std::optional<std::regex> ecmascript;
};

namespace {

// Walks the pattern from `from`, stepping over escapes and character classes, and gives the first index
// at which `stop` (index, group depth including a "(" there) holds, or npos.
template <typename Stop>
size_t Walk(std::string_view pattern, size_t from, Stop stop) {
    int depth = 0;
    for (size_t at = from; at < pattern.size(); ++at) {
        const char c = pattern[at];
        if (c == '\\') {
            ++at;
            continue;
        }
        if (c == '[') {
            // A "]" right after "[" or "[^" is a literal member of the class.
            at += pattern.substr(at + 1, 1) == "^" ? size_t{2} : size_t{1};
            if (pattern.substr(at, 1) == "]") ++at;
            while (at < pattern.size() && pattern[at] != ']')
                at += pattern[at] == '\\' ? size_t{2} : size_t{1};
            continue;
        }
        if (c == '(') ++depth;
        if (stop(at, depth)) return at;
        if (c == ')') --depth;
    }
    return std::string_view::npos;
}

// The index of the ")" closing the group opened at `open`, or npos.
size_t GroupEnd(std::string_view pattern, size_t open) {
    return Walk(pattern, open, [pattern](size_t at, int depth) { return pattern[at] == ')' && depth == 1; });
}

bool HasTopLevelAlternative(std::string_view pattern) {
    return Walk(pattern, 0, [pattern](size_t at, int depth) { return pattern[at] == '|' && depth == 0; }) !=
           std::string_view::npos;
}

std::unique_ptr<RE2> CompileRe2(const std::string& pattern) {
    RE2::Options options;
    options.set_log_errors(false);
    auto compiled = std::make_unique<RE2>(pattern, options);
    if (!compiled->ok()) return nullptr;
    return compiled;
}

// "^(?!A)(?!B)rest" as RE2 parts, or false when some part is beyond RE2. With a top-level "|" the
// anchor and the look-aheads belong to the first alternative only: that form is left to std::regex.
bool CompileWithRe2(std::string_view pattern, RegexPattern::Impl& impl) {
    if (pattern.starts_with("^(?!")) {
        if (HasTopLevelAlternative(pattern)) return false;
        std::string_view rest = pattern.substr(1);
        while (rest.starts_with("(?!")) {
            const size_t end = GroupEnd(rest, 0);
            if (end == std::string_view::npos) return false;
            auto forbidden = CompileRe2("^(?:" + std::string(rest.substr(3, end - 3)) + ")");
            if (!forbidden) return false;
            impl.forbidden.push_back(std::move(forbidden));
            rest = rest.substr(end + 1);
        }
        impl.rest = CompileRe2("^(?:" + std::string(rest) + ")");
    } else {
        impl.rest = CompileRe2(std::string(pattern));
    }
    return impl.rest != nullptr;
}

re2::StringPiece Piece(std::string_view text) {
    return re2::StringPiece(text.data(), text.size());
}

}  // namespace

RegexPattern::RegexPattern(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

Result<RegexPattern> RegexPattern::Compile(const std::string& pattern) {
    auto impl = std::make_shared<Impl>();
    if (!CompileWithRe2(pattern, *impl)) {
        impl->forbidden.clear();
        impl->rest.reset();
        try {
            impl->ecmascript.emplace(pattern, std::regex::ECMAScript);
        } catch (const std::regex_error& e) {
            return fail(ErrorKind::InvalidInput, "invalid regular expression '{}': {}", pattern, e.what());
        }
    }
    return RegexPattern(std::move(impl));
}

bool RegexPattern::Matches(std::string_view text) const {
    if (!impl_->rest) return std::regex_search(text.begin(), text.end(), *impl_->ecmascript);
    for (const auto& forbidden : impl_->forbidden) {
        if (RE2::PartialMatch(Piece(text), *forbidden)) return false;
    }
    return RE2::PartialMatch(Piece(text), *impl_->rest);
}

}  // namespace kodrun::dmssim

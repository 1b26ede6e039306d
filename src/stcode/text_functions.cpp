/*
 * Searches, cuts and replaces text with RE2 patterns or plain scans, and reads numbers out of it.
 * Patterns given by callers go through Compile, which turns an invalid one into an error before it
 * is used. CutBetween and ExtractNumbers work as a pair for array bounds: the first yields the
 * text between the brackets, the second its integers.
 */
#include "stcode/text_functions.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <re2/re2.h>

#include "dms/value_text.hpp"

namespace kodrun::stcode {
namespace {

// RE2 reports a bad pattern through ok() rather than by throwing, so it has to be asked before the
// first match. Logging is off because the message travels in the returned error.
Result<std::unique_ptr<RE2>> Compile(const std::string& pattern) {
    RE2::Options options;
    options.set_log_errors(false);
    auto compiled = std::make_unique<RE2>(pattern, options);
    if (!compiled->ok())
        return fail(ErrorKind::InvalidInput, "invalid pattern '{}': {}", pattern, compiled->error());
    return compiled;
}

// RE2 reads "\1" in a rewrite as a group; a literal replacement has its backslashes doubled.
std::string LiteralRewrite(const std::string& replacement) {
    std::string rewrite;
    rewrite.reserve(replacement.size());
    for (const char c : replacement) {
        // The text a\1 becomes a\\1, which RE2 writes out as a\1 again instead of inserting group
        // 1.
        if (c == '\\') rewrite += '\\';
        rewrite += c;
    }
    return rewrite;
}

bool IsNumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The whole part has to be consumed: "1,5" stops at the comma and is an error, not 1. The fraction
// is dropped towards zero, so "-2.7" gives -2.
Result<int64_t> TruncatedNumber(std::string_view part) {
    double number = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
    if (error != std::errc() || end != part.data() + part.size()) {
        return fail(ErrorKind::InvalidInput, "cannot read '{}' as a number", part);
    }
    const double truncated = std::trunc(number);
    // The bounds of int64 as doubles: the upper one itself is just out of range.
    if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)) {
        return fail(ErrorKind::InvalidInput, "number '{}' is out of range", part);
    }
    // Converting a double outside the range of int64_t is undefined behaviour, which is why the
    // range test comes before this cast; its negated form would refuse NaN too.
    return static_cast<int64_t>(truncated);
}

}  // namespace

Result<std::string> StringReplaceFirst(const std::string& text, const std::string& pattern,
                                       const std::string& replacement) {
    auto compiled = Compile(pattern);
    if (!compiled) return fail(compiled.error());
    std::string out = text;
    // The result of Replace is not needed: without a match, out is still the unchanged copy of
    // text.
    RE2::Replace(&out, **compiled, LiteralRewrite(replacement));
    return out;
}

Result<std::string> StringReplaceAll(const std::string& text, const std::string& pattern,
                                     const std::string& replacement) {
    auto compiled = Compile(pattern);
    if (!compiled) return fail(compiled.error());
    std::string out = text;
    RE2::GlobalReplace(&out, **compiled, LiteralRewrite(replacement));
    return out;
}

// The marker is plain text, not a pattern. "ARRAY[1..3] OF INT" cut at "OF" gives " INT", with the
// space kept.
std::string TrimLeft(std::string_view text, std::string_view marker) {
    const auto at = text.find(marker);
    if (at == std::string_view::npos) return std::string(text);
    return std::string(text.substr(at + marker.size()));
}

// White space inside the text goes too, so "STRING (20)" becomes "STRING(20)".
std::string TrimWhitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') continue;
        out += c;
    }
    return out;
}

Result<bool> ContainsOneOf(const std::string& text, const std::vector<std::string>& patterns) {
    if (patterns.empty()) return true;
    for (const std::string& pattern : patterns) {
        // Patterns are compiled one by one as they are reached, so an invalid one behind the first
        // match is not reported.
        auto compiled = Compile(pattern);
        if (!compiled) return fail(compiled.error());
        if (RE2::PartialMatch(text, **compiled)) return true;
    }
    return false;
}

// The span is greedy: between brackets, "a[1]b[2]" gives "1]b[2". As "." does not match a line
// break, brackets on two lines are two matches, and their spans "1" and "2" join to "12". No match
// gives an empty text, not an error.
Result<std::string> CutBetween(const std::string& text, const std::string& left, const std::string& right) {
    // The span's group comes after any groups of left itself.
    auto left_only = Compile(left);
    if (!left_only) return fail(left_only.error());
    const int span_group = (*left_only)->NumberOfCapturingGroups() + 1;
    // The non-capturing groups keep an alternation such as "a|b" inside its own side without
    // shifting the group numbers.
    auto compiled = Compile("(?:" + left + ")(.*)(?:" + right + ")");
    if (!compiled) return fail(compiled.error());

    const RE2& between = **compiled;
    std::vector<re2::StringPiece> groups(static_cast<size_t>(between.NumberOfCapturingGroups()) + 1);
    std::string joined;
    size_t position = 0;
    while (position <= text.size() && between.Match(text, position, text.size(), RE2::UNANCHORED,
                                                    groups.data(), static_cast<int>(groups.size()))) {
        joined.append(groups[static_cast<size_t>(span_group)].data(),
                      groups[static_cast<size_t>(span_group)].size());
        // The groups point into text, so the pointer difference is the offset of the match. An
        // empty match moves on by one character, otherwise the loop would find it again forever.
        const size_t match_end = static_cast<size_t>(groups[0].data() - text.data()) + groups[0].size();
        position = groups[0].empty() ? match_end + 1 : match_end;
    }
    return joined;
}

Result<std::vector<int64_t>> ExtractNumbers(const std::string& text) {
    // A "." belongs to the number only when a digit follows, so "0..15" splits into 0 and 15, and
    // "-5..5" into -5 and 5.
    static const RE2 kNumber(R"((-?[0-9,]+(?:\.[0-9]+)?))");
    std::vector<int64_t> numbers;
    re2::StringPiece rest(text);
    re2::StringPiece part;
    while (RE2::FindAndConsume(&rest, kNumber, &part)) {
        auto number = TruncatedNumber(std::string_view(part.data(), part.size()));
        if (!number) return fail(number.error());
        numbers.push_back(*number);
    }
    if (numbers.empty()) return fail(ErrorKind::InvalidInput, "no numbers found");
    return numbers;
}

bool IsNumber(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsNumberCharacter);
}

// Only a string takes the path through IsNumber, which refuses an empty text; other values are
// judged by the characters of their formatted form.
bool IsNumberValue(const dms::Any& value) {
    if (value.is_string()) return IsNumber(value.get_ref<const std::string&>());
    const std::string shown = dms::FormatAnyValue(value);
    return std::all_of(shown.begin(), shown.end(), IsNumberCharacter);
}

}  // namespace kodrun::stcode

#pragma once
// The small text operations of the code model. Patterns are RE2 regular expressions; an invalid pattern
// is an error, never a silent non-match.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "dms/dms_messages.hpp"

namespace kodrun::stcode {

// The replacement is inserted literally.
Result<std::string> StringReplaceFirst(const std::string& text, const std::string& pattern,
                                       const std::string& replacement);
Result<std::string> StringReplaceAll(const std::string& text, const std::string& pattern,
                                     const std::string& replacement);

// The text after the first marker; the text unchanged when it holds no marker.
std::string TrimLeft(std::string_view text, std::string_view marker);

// Every ASCII white-space character removed.
std::string TrimWhitespace(std::string_view text);

// True for an empty list, or when one of the patterns matches somewhere in the text.
Result<bool> ContainsOneOf(const std::string& text, const std::vector<std::string>& patterns);

// For each match of left, the widest span, right, the span; the spans joined.
Result<std::string> CutBetween(const std::string& text, const std::string& left, const std::string& right);

// Every number of the text ("-", digits and commas, then "." and digits), truncated to an integer.
// None gives "no numbers found"; a part that does not read as a number is an error quoting it.
Result<std::vector<int64_t>> ExtractNumbers(const std::string& text);

// A text that is non-empty and made of digits, "-" and "." only.
bool IsNumber(std::string_view text);
// IsNumber of any value: a text as above; any other value by its default text form.
bool IsNumberValue(const dms::Any& value);

}  // namespace kodrun::stcode

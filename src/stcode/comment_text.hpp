#pragma once
// Text printed inside a Structured Text comment "(* ... *)". CODESYS nests comments, so both a "*)" and
// a "(*" in outside text (a PLC or program name) would change where the comment ends and turn the text
// after it into code, or the code after it into comment.
#include <string>
#include <string_view>

namespace kodrun::stcode {

// The text with a blank put between the characters of every "(*" and "*)": "a *) b" → "a * ) b".
std::string CommentText(std::string_view text);

}  // namespace kodrun::stcode

#pragma once
// Text of values the way Go's fmt writes them: the default form (%v), print, println and printf.
// printf never fails: a wrong verb, a missing or an extra argument is written into the text
// ("%!d(string=abc)", "%!d(MISSING)", "%!(EXTRA int=1)").
#include <span>
#include <string>
#include <string_view>

#include "templating/value.hpp"

namespace kodrun::templating {

// The default form of v (%v); nil is "<nil>".
void AppendValueText(std::string& out, const Value& v);

// Operands in their default forms, a blank between two operands when neither is a text.
std::string Sprint(std::span<const Value> args);
// Operands in their default forms, blanks between all of them, and a newline.
std::string Sprintln(std::span<const Value> args);
std::string Sprintf(std::string_view format, std::span<const Value> args);

}  // namespace kodrun::templating

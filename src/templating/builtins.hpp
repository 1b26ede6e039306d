#pragma once
// The functions every template can call: and, or, not, len, index, slice, print, printf, println,
// eq, ne, lt, le, gt, ge, html, js and urlquery.
#include <span>
#include <string>
#include <string_view>

#include "templating/ast.hpp"
#include "templating/function.hpp"

namespace kodrun::templating {

// The built-in function of that name, or nullptr; kind names those the executor treats specially
// (and/or evaluate their arguments lazily).
const Function* FindBuiltin(std::string_view name, BuiltinKind& kind);

// The text html, js and urlquery escape: their operands printed as print does, nil as "<no value>".
std::string EscaperInput(std::span<const Value> args);

}  // namespace kodrun::templating

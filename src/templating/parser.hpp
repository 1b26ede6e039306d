#pragma once
// Parses a template text into trees: the text's own template, named after the source, and the
// templates it defines with {{define}} and {{block}}.
#include <memory>

#include "common/result.hpp"
#include "templating/function.hpp"
#include "templating/tree.hpp"

namespace kodrun::templating {

// Functions are looked up in functions first, then among the built-in ones; a name found in neither
// is an error, even in a branch that never runs. functions must outlive the trees.
Result<TreeMap> ParseTrees(std::shared_ptr<const SourceText> source, const FuncMap& functions);

}  // namespace kodrun::templating

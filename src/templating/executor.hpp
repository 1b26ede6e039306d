#pragma once
// Walks a parse tree over data and writes the output.
#include <string>

#include "common/result.hpp"
#include "templating/template.hpp"

namespace kodrun::templating {

// Runs tree, one of set's templates, with data as dot and $; appends the output to out.
Result<void> RunTree(const Template& set, const Tree& tree, const Value& data, const ExecuteOptions& options,
                     std::string& out);

}  // namespace kodrun::templating

#pragma once
// Binding the body of a generation request into PLCGeneral.
#include <string_view>

#include "catalogue/plc_general.hpp"
#include "common/result.hpp"

namespace kodrun::catalogue {

// The body must be one JSON object. Each key goes to the field with that JSON key or, failing that, to
// the field whose key equals it without regard to letter case; other keys are ignored, and of two keys
// for one field the later wins. A value of the wrong kind is an error naming the field. The required
// fields are then checked, and the error names every one that fails, one per line.
Result<PLCGeneral> BindPLCGeneral(std::string_view body);

}  // namespace kodrun::catalogue

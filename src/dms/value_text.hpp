#pragma once
// The %v text form of a value passed through from the DMS (any JSON kind), built on the shared forms of
// common/text_form.hpp.
#include <string>

#include "dms/dms_messages.hpp"

namespace kodrun::dms {

// Texts as they are, integers in decimal, floats in the shortest form that reads back, booleans as
// true/false, null as "<nil>", lists as "[a b]" and objects as "map[key:value ...]" in key order.
std::string FormatAnyValue(const Any& value);

// The kind of a value for error texts: "text", "integer", "float", "boolean", "null", "list", "object".
std::string AnyTypeName(const Any& value);

}  // namespace kodrun::dms

#pragma once
// The %v text form of a value passed through from the DMS (any JSON kind), built on the shared forms of
// common/text_form.hpp.
#include <string>

#include "dms/dms_messages.hpp"

namespace kodrun::dms {

// Texts as they are, integers in decimal, floats in the shortest form that reads back, booleans as
// true/false, null as "<nil>", lists as "[a b]" and objects as "map[key:value ...]" in key order.
std::string FormatAnyValue(const Any& value);

// A text that addresses the PLC's inputs, outputs or memory ("%IX0.1", "%QW4") or links to a DMS
// point ("PLC1:Area:Pump:Out"): the point it names is read or written by the program, so the text is
// never an initial value. Quoted strings and typed literals ("TOD#12:00") are neither.
bool IsAddressOrLink(const Any& value);

// The kind of a value for error texts: "text", "integer", "float", "boolean", "null", "list", "object".
std::string AnyTypeName(const Any& value);

}  // namespace kodrun::dms

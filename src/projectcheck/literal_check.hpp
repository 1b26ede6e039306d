#pragma once
// Whether a text is a literal of an elementary IEC type, as a PLC compiler reads an initial value.
#include <optional>
#include <string_view>

namespace kodrun::projectcheck {

// True or false for the elementary types (any case, "STRING(20)" as STRING); none for a type the check
// does not know (a derived type, ANY), whose values it leaves alone.
std::optional<bool> IsLiteralOf(std::string_view type_name, std::string_view text);

}  // namespace kodrun::projectcheck

#pragma once
// The request fields that reach the PLC project beyond the application names: the port the PLC is
// reached on, and the library name and vendor that name the library's types and its reference.
#include "catalogue/plc_general.hpp"
#include "common/result.hpp"

namespace kodrun::catalogue {

// A port from 1 to 65535; a library name (when given) and the library namespace made of it and the
// version ("NorvikLib_1_0_0") that are IEC identifiers; a vendor without control characters and without
// the ",", "(" and ")" that separate the parts of a library reference ("NorvikLib, 1.0.0 (Vendor)").
Result<void> CheckRequestFields(const PLCGeneral& general);

}  // namespace kodrun::catalogue

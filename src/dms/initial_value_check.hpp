#pragma once
// The plant values checked against the types their items are declared with, once all answers are
// filed and the links resolved, before anything is generated.
#include "common/progress.hpp"
#include "common/result.hpp"
#include "dms/dms_object.hpp"

namespace kodrun::dms {

// The step name the warnings are shown under.
inline constexpr const char* kInitialValuesStep = "CheckInitialValues";

// Reports every value that would be written as an initial value, and every constant of a parameter
// link, that is no literal of its declared type: one warning row each, naming object, point, type and
// why. Such a value is not written, so the variable keeps its declared default; such a constant is
// dropped from the links. Constants that fit are written as literals of their type ("T#5ms" for a
// TIME). With strict, any such value fails the check instead, after all rows are shown.
Result<void> CheckInitialValues(DMSObjects& objects, Progress& progress, bool strict);

}  // namespace kodrun::dms

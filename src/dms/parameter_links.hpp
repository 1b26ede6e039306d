#pragma once
// Resolving the parameter links of a whole object map once all answers are filed. A link that points
// nowhere does not stop the generation: it is dropped and shown as a warning.
#include "catalogue/plc_lib.hpp"
#include "common/progress.hpp"
#include "dms/dms_object.hpp"

namespace kodrun::dms {

// The step name the warnings are shown under.
inline constexpr const char* kParameterLinksStep = "parameters.SetParameterInfos";

// Resolves every object's links and reports each object whose links could not all be resolved through
// UpdateWarning ("parameters.SetParameterInfos", "PAR_IN: <name> value: <path> not found").
void ResolveParameterLinks(DMSObjects& objects, const catalogue::PLCLibs& catalogue, Progress& progress);

}  // namespace kodrun::dms

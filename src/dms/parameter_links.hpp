#pragma once
// Resolving the parameter links of a whole object map once all answers are filed. A link that points
// nowhere does not stop the generation: it is dropped and shown as a warning.
#include "catalogue/plc_lib.hpp"
#include "common/progress.hpp"
#include "dms/dms_object.hpp"

namespace kodrun::dms {

// The step name the warnings are shown under.
inline constexpr const char* kParameterLinksStep = "parameters.SetParameterInfos";

// Resolves every object's links and reports each link left out through UpdateWarning
// ("parameters.SetParameterInfos", "PAR_IN: <name> value: <path> not found"). A link the plant describes
// from both ends (an input of one object and an output of the other) is kept once, as the input.
void ResolveParameterLinks(DMSObjects& objects, const catalogue::PLCLibs& catalogue, Progress& progress);

}  // namespace kodrun::dms

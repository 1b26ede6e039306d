#pragma once
// Application names reach DMS paths, PLC names and file names, so a request's names are checked before
// anything is read or written.
#include <vector>

#include "catalogue/plc_general.hpp"
#include "common/result.hpp"

namespace kodrun::catalogue {

// Every name one plain name (not empty, no ":", no path separator, no control character, ...), and no
// name given twice.
Result<void> CheckApplicationNames(const std::vector<Application>& applications);

}  // namespace kodrun::catalogue

#pragma once
#include <string>

namespace kodrun::service {

// What `kodrunx --version` prints: "kodrunx <version> (git <revision>)", the revision being the sources'
// commit the build was made from ("-dirty" when they had changes, "unknown" without git).
std::string VersionText();

}  // namespace kodrun::service

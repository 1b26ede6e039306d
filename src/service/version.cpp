/*
 * Joins the build's version and git revision macros into one line of text.
 */
#include "service/version.hpp"

#include "kodrunx_build_revision.hpp"

namespace kodrun::service {

std::string VersionText() {
    return std::string("kodrunx ") + KODRUNX_VERSION + " (git " + KODRUNX_GIT_REVISION + ")";
}

}  // namespace kodrun::service

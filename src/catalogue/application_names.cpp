/*
 * Walks the list once and stops at the first name that CheckName refuses or that repeats an
 * earlier one; an empty list passes.
 */
#include "catalogue/application_names.hpp"

#include <set>
#include <string>

#include "common/path_guard.hpp"

namespace kodrun::catalogue {

Result<void> CheckApplicationNames(const std::vector<Application>& applications) {
    std::set<std::string> seen;
    for (const Application& application : applications) {
        if (auto checked = CheckName(application.Name, "application name"); !checked) {
            return fail(checked.error());
        }
        // The set compares bytes, so names that differ only in case count as different.
        if (!seen.insert(application.Name).second) {
            return fail(ErrorKind::InvalidInput, "application '{}' is given more than once",
                        application.Name);
        }
    }
    return {};
}

}  // namespace kodrun::catalogue

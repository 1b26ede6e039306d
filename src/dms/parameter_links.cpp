/*
 * Hands each error from resolving the links to the progress display, so none reaches the caller as
 * a failure.
 */
#include "dms/parameter_links.hpp"

namespace kodrun::dms {

void ResolveParameterLinks(DMSObjects& objects, const catalogue::PLCLibs& catalogue, Progress& progress) {
    for (const Error& error : objects.SetParameterInfos(catalogue)) {
        progress.UpdateWarning(kParameterLinksStep, error.text);
    }
}

}  // namespace kodrun::dms

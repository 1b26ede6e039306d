/*
 * Builds one view of the document and runs the rules over it in a fixed order, each appending to
 * the same list, which ReportFindings turns into warnings.
 */
#include "projectcheck/project_check.hpp"

#include "projectcheck/rules.hpp"

namespace kodrun::projectcheck {

Findings CheckProject(const plcopen::PLCOpenXML& document, const BlockTypes& blocks) {
    // The view points into the document, so it must not outlive it.
    const ProjectView view = ViewOf(document, blocks);
    Findings findings;
    if (view.has_tasks) {
        CheckProgramsCalled(view, findings);
        CheckAddresses(view, findings);
    }
    CheckCalls(view, findings);
    CheckAssignments(view, findings);
    CheckLiterals(view, findings);
    return findings;
}

void ReportFindings(const Findings& findings, Progress& progress) {
    for (const Finding& finding : findings) progress.UpdateWarning(kCheckStep, FindingText(finding));
}

}  // namespace kodrun::projectcheck

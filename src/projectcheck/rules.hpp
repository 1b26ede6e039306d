#pragma once
// The rule families of the project check; each appends its findings in document order.
#include "projectcheck/finding.hpp"
#include "projectcheck/project_view.hpp"

namespace kodrun::projectcheck {

// Programs that no task and no other program calls.
void CheckProgramsCalled(const ProjectView& view, Findings& findings);
// Direct addresses of different size that share bits, and an address written from more than one task.
void CheckAddresses(const ProjectView& view, Findings& findings);
// Called instances declared nowhere, and calls that leave an in/out of their block unbound.
void CheckCalls(const ProjectView& view, Findings& findings);
// The same assignment twice in the straight part of one body.
void CheckAssignments(const ProjectView& view, Findings& findings);
// Initial values that are no literal of their variable's type.
void CheckLiterals(const ProjectView& view, Findings& findings);

}  // namespace kodrun::projectcheck

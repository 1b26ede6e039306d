// The same assignment twice in the straight part of a body is a link the plant describes from both of
// its ends: harmless to run, but a sign that the generated code is not what the engineer meant.
#include <map>

#include <fmt/format.h>

#include "projectcheck/rules.hpp"
#include "projectcheck/st_scan.hpp"

namespace kodrun::projectcheck {

void CheckAssignments(const ProjectView& view, Findings& findings) {
    for (const ResourceView& resource : view.resources) {
        for (const ProgramView& program : resource.programs) {
            std::map<std::string, int> seen;
            std::vector<const Statement*> repeated;
            const std::vector<Statement> statements = Statements(program.Code());
            for (const Statement& statement : statements) {
                if (statement.kind != Statement::Kind::Assignment || !statement.top_level) continue;
                if (++seen[statement.text] == 2) repeated.push_back(&statement);
            }
            for (const Statement* statement : repeated) {
                findings.push_back({rule::kDuplicateAssignment, program.Name(), statement->target,
                                    fmt::format("'{};' is written {} times in the body", statement->text,
                                                seen[statement->text])});
            }
        }
    }
}

}  // namespace kodrun::projectcheck

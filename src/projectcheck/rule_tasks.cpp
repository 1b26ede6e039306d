// A program that no task calls never runs: CODESYS builds it without a word.
#include <set>

#include "common/text_case.hpp"
#include "projectcheck/rules.hpp"
#include "projectcheck/st_scan.hpp"

namespace kodrun::projectcheck {

void CheckProgramsCalled(const ProjectView& view, Findings& findings) {
    for (const ResourceView& resource : view.resources) {
        std::set<std::string> called;
        for (const TaskView& task : resource.tasks) {
            for (const std::string& program : task.programs) called.insert(AsciiLower(program));
        }
        // A program may run another one by calling it.
        for (const ProgramView& program : resource.programs) {
            for (const std::string& name : CalledInstances(program.Code())) {
                if (AsciiLower(name) != AsciiLower(program.Name())) called.insert(AsciiLower(name));
            }
        }
        for (const ProgramView& program : resource.programs) {
            if (called.contains(AsciiLower(program.Name()))) continue;
            findings.push_back({rule::kProgramNotCalled, program.Name(), program.Name(),
                                "no task calls the program, so it never runs"});
        }
    }
}

}  // namespace kodrun::projectcheck

// What the PLC compiler refuses in a call: an instance nothing declares (the templates cannot see the
// declarations the assembler writes), and an in/out of the block that the call leaves unbound.
#include <set>

#include <fmt/format.h>

#include "common/text_case.hpp"
#include "projectcheck/rules.hpp"
#include "projectcheck/st_scan.hpp"

namespace kodrun::projectcheck {
namespace {

// Names are compared in lower case because Structured Text ignores case, so a call that writes
// "DATA := x" binds an in/out declared as "Data". The finding keeps the declared spelling and
// joins it to the target, as in "Pump1.Data".
void CheckInOuts(const ProgramView& program, const Statement& call, const BlockType& block,
                 const std::string& type_name, Findings& findings) {
    std::set<std::string> bound;
    for (const std::string& name : call.bound) bound.insert(AsciiLower(name));
    for (const std::string& in_out : block.InOuts) {
        if (bound.contains(AsciiLower(in_out))) continue;
        findings.push_back(
            {rule::kUnboundInOut, program.Name(), call.target + "." + in_out,
             fmt::format("the call leaves the in/out '{}' of '{}' unbound", in_out, type_name)});
    }
}

}  // namespace

// An undeclared target gets one finding per program, but unbound in/outs are looked for at each
// call. Two calls of one instance that both omit the same in/out therefore give two findings.
void CheckCalls(const ProjectView& view, Findings& findings) {
    for (const ResourceView& resource : view.resources) {
        for (const ProgramView& program : resource.programs) {
            std::set<std::string> reported;
            for (const Statement& statement : Statements(program.Code())) {
                if (statement.kind != Statement::Kind::Call) continue;
                const Resolved resolved = Resolve(program, statement.target);
                if (!resolved.declared) {
                    // The set ignores case, so "Pump1" and "PUMP1" count as one undeclared
                    // instance.
                    if (!reported.insert(AsciiLower(statement.target)).second) continue;
                    findings.push_back({rule::kUndeclaredInstance, program.Name(), statement.target,
                                        "the program calls it, but it is declared nowhere"});
                    continue;
                }
                // BlockOf is asked about the variable alone, so with a member left over the
                // in/outs found would be those of the outer variable, not of what is called.
                if (resolved.variable == nullptr || !resolved.member.empty()) continue;
                if (const BlockType* block = BlockOf(view, *resolved.variable)) {
                    CheckInOuts(program, statement, *block, PlainTypeName(resolved.variable->type), findings);
                }
            }
        }
    }
}

}  // namespace kodrun::projectcheck

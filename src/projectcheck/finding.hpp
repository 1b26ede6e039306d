#pragma once
// One thing the check of a generated project found: which rule, where (the program, and the variable
// or address) and why.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kodrun::projectcheck {

// The rules, by the names checks.json gives them.
namespace rule {
inline constexpr const char* kProgramNotCalled = "programNotCalled";
inline constexpr const char* kOverlappingAddress = "overlappingAddress";
inline constexpr const char* kAddressWrittenByTasks = "addressWrittenByTasks";
inline constexpr const char* kUndeclaredInstance = "undeclaredInstance";
inline constexpr const char* kUnboundInOut = "unboundInOut";
inline constexpr const char* kDuplicateAssignment = "duplicateAssignment";
inline constexpr const char* kInvalidLiteral = "invalidLiteral";
}  // namespace rule

struct Finding {
    std::string Rule;
    // The program it is in; empty for a variable of a global list.
    std::string Program;
    // The variable, instance or address.
    std::string Subject;
    std::string Reason;

    bool operator==(const Finding&) const = default;
};

using Findings = std::vector<Finding>;

// "program 'Fast': '%QW2': overlaps ..." (the program part only when there is one).
std::string FindingText(const Finding& finding);

// {"findings": [{"rule", "program", "subject", "reason"}, ...]} in the order found.
nlohmann::ordered_json FindingsJson(const Findings& findings);

}  // namespace kodrun::projectcheck

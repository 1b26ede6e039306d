// An initial value that is no literal of its type ("1e+06" for a REAL, -5 for a UINT, "<nil>") makes
// the PLC compiler refuse the whole variable list.
#include <set>

#include <fmt/format.h>

#include "common/text_case.hpp"
#include "projectcheck/literal_check.hpp"
#include "projectcheck/rules.hpp"

namespace kodrun::projectcheck {
namespace {

// Holds references only, so a Place must not outlive the program name or the findings list it was
// built from.
struct Place {
    const std::string& program;  // empty for a global list's variable
    Findings& findings;
};

// IsLiteralOf may give no verdict for a type, and value_or(true) lets such a value pass. A finding
// is made only on a definite no.
void CheckValue(const Place& place, const std::string& subject, const std::string& type_name,
                const std::string& text) {
    if (IsLiteralOf(type_name, text).value_or(true)) return;
    place.findings.push_back({rule::kInvalidLiteral, place.program, subject,
                              fmt::format("'{}' is no valid {} literal", text, AsciiUpper(type_name))});
}

void CheckElements(const Place& place, const std::string& subject, const std::string& type_name,
                   const plcopen::ArrayValue& values) {
    // The index is the position in the value list, counted from 0, not the array's declared
    // bounds. It also advances over elements without a simple value, so in a list of a structure
    // followed by 5 the 5 is reported as "[1]".
    size_t index = 0;
    for (const plcopen::Value& value : values.values) {
        if (value.simpleValue)
            CheckValue(place, fmt::format("{}[{}]", subject, index), type_name, value.simpleValue->value);
        ++index;
    }
}

// An array of anything but an elementary type gives an empty name, which CheckElements still hands
// on to IsLiteralOf.
std::string ElementTypeName(const plcopen::Array& array) {
    const auto& element = array.baseType->element;
    if (const auto* elementary = std::get_if<plcopen::Elementary>(&element))
        return std::string(plcopen::ElementName(*elementary));
    return "";
}

// Members of a block's structure value, by the types the block's declaration gives them.
void CheckMembers(const Place& place, const std::string& subject, const BlockType& block,
                  const plcopen::StructValue& values) {
    for (const plcopen::Value& value : values.values) {
        if (!value.member) continue;
        // The types are looked up by lower-case name, while the subject of a finding keeps the
        // spelling used in the value. A member the block does not know is passed over, as there is
        // no type to check it against.
        const auto type = block.MemberTypes.find(AsciiLower(*value.member));
        if (type == block.MemberTypes.end()) continue;
        const std::string member = subject + "." + *value.member;
        if (value.simpleValue) CheckValue(place, member, type->second, value.simpleValue->value);
        if (value.arrayValue) CheckElements(place, member, type->second, *value.arrayValue);
    }
}

// The declared type decides first: an array variable has only its array value checked and returns
// early, so a simple value is never compared with an array type. Otherwise a simple value is
// checked against the plain type name, and a structure value only if BlockOf finds the variable's
// block.
void CheckVariable(const ProjectView& view, const Place& place, const std::string& subject,
                   const plcopen::Variable& variable) {
    if (!variable.initialValue) return;
    const plcopen::InitialValue& initial = *variable.initialValue;
    if (const auto* array = std::get_if<plcopen::Array>(&variable.type.element)) {
        if (initial.arrayValue) CheckElements(place, subject, ElementTypeName(*array), *initial.arrayValue);
        return;
    }
    if (initial.simpleValue)
        CheckValue(place, subject, PlainTypeName(variable.type), initial.simpleValue->value);
    if (initial.structValue) {
        if (const BlockType* block = BlockOf(view, variable))
            CheckMembers(place, subject, *block, *initial.structValue);
    }
}

}  // namespace

void CheckLiterals(const ProjectView& view, Findings& findings) {
    // The lists of the project are seen by every application: each variable is checked once.
    std::set<const plcopen::Variable*> checked;
    // Place stores a reference, so the empty program name needs an object that lives longer than
    // the Place.
    static const std::string kNoProgram;
    for (const ResourceView& resource : view.resources) {
        for (const plcopen::GlobalVars* list : resource.scope.list_records) {
            for (const plcopen::Variable& variable : list->variables) {
                // Variables are told apart by their address in the project, not by name, so equal
                // names in different lists are both checked.
                if (!checked.insert(&variable).second) continue;
                const std::string subject =
                    list->name.empty() ? variable.name : list->name + "." + variable.name;
                CheckVariable(view, Place{kNoProgram, findings}, subject, variable);
            }
        }
        for (const ProgramView& program : resource.programs) {
            for (const auto& [name, variable] : program.locals) {
                if (!checked.insert(variable).second) continue;
                CheckVariable(view, Place{program.Name(), findings}, variable->name, *variable);
            }
        }
    }
}

}  // namespace kodrun::projectcheck

#pragma once
// The document as the rules read it: per application the names it declares, its programs with their
// own variables, and the tasks that call them.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plcopen/plcopen_xml.hpp"
#include "projectcheck/project_check.hpp"

namespace kodrun::projectcheck {

// Names in lower case: the language ignores letter case.
using Variables = std::map<std::string, const plcopen::Variable*>;

struct Scope {
    std::set<std::string> pous;
    std::map<std::string, Variables> lists;
    // The variables of every list, reachable without the list's name unless the list is qualified-only.
    Variables globals;
    std::vector<const plcopen::GlobalVars*> list_records;
};

struct ProgramView {
    const plcopen::Pou* pou = nullptr;
    const Scope* scope = nullptr;
    Variables locals;

    const std::string& Name() const { return pou->name; }
    std::string_view Code() const;
};

struct TaskView {
    std::string name;
    std::vector<std::string> programs;
};

// What a name in a body refers to.
struct Resolved {
    bool declared = false;
    // The variable the name's first one or two parts name; null for a pou or an undeclared name.
    const plcopen::Variable* variable = nullptr;
    // The parts after the variable ("Cmd_Auto" of "Heating.Pump1.Cmd_Auto").
    std::string member;
};

Resolved Resolve(const ProgramView& program, const std::string& name);

struct ResourceView {
    std::string name;
    Scope scope;
    std::vector<ProgramView> programs;
    std::vector<TaskView> tasks;
};

struct ProjectView {
    // Stable addresses: programs point at their resource's scope.
    std::deque<ResourceView> resources;
    BlockTypes blocks;
    bool has_tasks = false;
};

ProjectView ViewOf(const plcopen::PLCOpenXML& document, const BlockTypes& blocks);

// The block type of a variable of a derived type, or null.
const BlockType* BlockOf(const ProjectView& view, const plcopen::Variable& variable);

// The type's name without a library namespace ("FB_Pump"), the elementary name ("UINT"), or empty.
std::string PlainTypeName(const plcopen::Type& type);

}  // namespace kodrun::projectcheck

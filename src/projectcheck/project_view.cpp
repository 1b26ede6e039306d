/*
 * Flattens the document into lookup tables, so that the rules need not walk it themselves. ViewOf
 * makes one ResourceView per application, each with its own scope, programs and tasks, or a single
 * one when the document has no application. Names are lowered when stored, and Resolve and BlockOf
 * lower what they look up. Variables and pous are held as pointers into the document, which must
 * stay alive and unchanged while the view is used.
 */
#include "projectcheck/project_view.hpp"

#include "common/text_case.hpp"

namespace kodrun::projectcheck {
namespace {

// Enters each variable twice: under its own name and under its list's name. A list without a name
// is reachable only the first way. emplace keeps the first of two equal names, so the order of the
// calls matters.
template <typename Lists>
void AddLists(Scope& scope, const Lists& lists) {
    for (const plcopen::GlobalVars* list : lists) {
        scope.list_records.push_back(list);
        const std::string name = AsciiLower(list->name);
        for (const plcopen::Variable& variable : list->variables) {
            const std::string variable_name = AsciiLower(variable.name);
            scope.globals.emplace(variable_name, &variable);
            if (!name.empty()) scope.lists[name].emplace(variable_name, &variable);
        }
    }
}

// Gathers the variables of all sections into one table, whatever their direction. A pou without an
// interface has none, and the first of two equal names stays.
Variables PouVariables(const plcopen::Pou& pou) {
    Variables names;
    if (!pou.interface_) return names;
    const plcopen::Interface& interface = *pou.interface_;
    const auto add = [&](const plcopen::VariableSection& section) {
        for (const plcopen::Variable& variable : section.variables)
            names.emplace(AsciiLower(variable.name), &variable);
    };
    for (const plcopen::InputVars& section : interface.inputVars) add(section);
    for (const plcopen::LocalVars& section : interface.localVars) add(section);
    if (interface.inOutVars) add(*interface.inOutVars);
    if (interface.outputVars) add(*interface.outputVars);
    if (interface.tempVars) add(*interface.tempVars);
    return names;
}

// The document's getters may give no list at all; that becomes an empty one here, so callers can
// loop without a test.
template <typename Pointers>
std::vector<const plcopen::Pou*> AllOf(const Pointers& pointers) {
    return pointers ? std::vector<const plcopen::Pou*>(pointers->begin(), pointers->end())
                    : std::vector<const plcopen::Pou*>{};
}

void AddPouNames(Scope& scope, const std::vector<const plcopen::Pou*>& pous) {
    for (const plcopen::Pou* pou : pous) scope.pous.insert(AsciiLower(pou->name));
}

// Every pou's name goes into the scope, but only programs get a view. Each view keeps the address
// of the resource's scope, so the resource must already be at its final place.
void AddPrograms(ResourceView& resource, const std::vector<const plcopen::Pou*>& pous) {
    AddPouNames(resource.scope, pous);
    for (const plcopen::Pou* pou : pous) {
        if (pou->pouType == "program")
            resource.programs.push_back({pou, &resource.scope, PouVariables(*pou)});
    }
}

// The function blocks the document declares itself, beside the ones it only names.
void AddOwnBlocks(BlockTypes& blocks, const std::vector<const plcopen::Pou*>& pous) {
    for (const plcopen::Pou* pou : pous) {
        if (pou->pouType != "functionBlock" || !pou->interface_) continue;
        BlockType& block = blocks[AsciiLower(pou->name)];
        // The entry was made above even when there are no in/out variables, so BlockOf finds the
        // block with nothing to bind instead of returning null.
        if (!pou->interface_->inOutVars) continue;
        for (const plcopen::Variable& variable : pou->interface_->inOutVars->variables)
            block.InOuts.push_back(variable.name);
    }
}

}  // namespace

std::string_view ProgramView::Code() const {
    // A program without a body reads as empty code, so scanners need no null test.
    return pou->body ? std::string_view(pou->body->st.xhtml.text) : std::string_view();
}

// Tries a qualified list variable, then the program's own variables, then the global ones, then
// the pou names. A local variable therefore hides a global one of the same name.
Resolved Resolve(const ProgramView& program, const std::string& name) {
    const std::string lower = AsciiLower(name);
    const size_t dot = lower.find('.');
    const std::string first = lower.substr(0, dot);
    const Scope& scope = *program.scope;
    const auto rest = [&](size_t from) {
        // Cut from the name as given, not the lowered one, so the member keeps its letter case.
        return from == std::string::npos ? std::string() : name.substr(from + 1);
    };
    if (dot != std::string::npos) {
        if (auto list = scope.lists.find(first); list != scope.lists.end()) {
            // In "Heating.Pump1.Cmd_Auto" the dots are at 7 and 13, so the variable is the 5
            // characters from 8, "pump1", and the member is "Cmd_Auto". Without a second dot the
            // count becomes huge and substr runs to the end.
            const size_t second = lower.find('.', dot + 1);
            const auto found = list->second.find(lower.substr(dot + 1, second - dot - 1));
            // Once the first part names a list, the list alone decides; the name is not tried as a
            // local or global variable.
            if (found == list->second.end()) return {};
            return {true, found->second, rest(second)};
        }
    }
    if (auto local = program.locals.find(first); local != program.locals.end())
        return {true, local->second, rest(dot)};
    if (auto global = scope.globals.find(first); global != scope.globals.end())
        return {true, global->second, rest(dot)};
    // A pou counts as declared but has no variable, so callers must test the pointer as well as
    // the flag.
    return {scope.pous.contains(first), nullptr, {}};
}

std::string PlainTypeName(const plcopen::Type& type) {
    if (const auto* derived = std::get_if<plcopen::Derived>(&type.element)) {
        // The last dot counts, so nested namespaces go too: "A.B.FB_Pump" gives "FB_Pump".
        const size_t dot = derived->name.rfind('.');
        return dot == std::string::npos ? derived->name : derived->name.substr(dot + 1);
    }
    if (const auto* elementary = std::get_if<plcopen::Elementary>(&type.element))
        return AsciiUpper(std::string(plcopen::ElementName(*elementary)));
    return "";
}

const BlockType* BlockOf(const ProjectView& view, const plcopen::Variable& variable) {
    // An elementary type never reaches the lookup, even if a block had the same name.
    if (!std::holds_alternative<plcopen::Derived>(variable.type.element)) return nullptr;
    const auto found = view.blocks.find(AsciiLower(PlainTypeName(variable.type)));
    return found == view.blocks.end() ? nullptr : &found->second;
}

ProjectView ViewOf(const plcopen::PLCOpenXML& document, const BlockTypes& blocks) {
    ProjectView view;
    // The caller's keys may be in any letter case; they are lowered here because BlockOf searches
    // in lower case.
    for (const auto& [name, block] : blocks) {
        BlockType& own = view.blocks[AsciiLower(name)];
        own.InOuts = block.InOuts;
        for (const auto& [member, type] : block.MemberTypes)
            own.MemberTypes.emplace(AsciiLower(member), type);
    }
    AddOwnBlocks(view.blocks, AllOf(document.GetAllPous()));

    // What every application sees: the pous of the types and the lists the project carries.
    const std::vector<const plcopen::Pou*> type_pous = AllOf(document.types.GetAllPous());
    std::vector<const plcopen::GlobalVars*> project_lists;
    if (document.addData) {
        if (auto lists = document.addData->GetAllGlobalVars()) project_lists = std::move(*lists);
    }
    const auto resources = document.GetAllResources();
    if (!resources || resources->empty()) {
        // Plain files act as one nameless application without tasks, so has_tasks stays false.
        ResourceView& files = view.resources.emplace_back();
        AddLists(files.scope, project_lists);
        AddPrograms(files, type_pous);
        return view;
    }
    for (const plcopen::Resource* resource : *resources) {
        // Growing a deque at its end leaves existing elements in place, which keeps the scope
        // pointers of earlier programs valid; a vector could move them.
        ResourceView& own = view.resources.emplace_back();
        own.name = resource->name;
        AddLists(own.scope, project_lists);
        if (auto lists = resource->GetAllGlobalVars()) AddLists(own.scope, *lists);
        // The programs of the types belong to no application: the first one lists them, once.
        if (view.resources.size() == 1) {
            AddPrograms(own, type_pous);
        } else {
            // Later applications still need the names so that calls to these pous resolve, but
            // listing the programs again would repeat their findings.
            AddPouNames(own.scope, type_pous);
        }
        AddPrograms(own, AllOf(resource->GetAllPous()));
        if (auto tasks = resource->GetAllTasks()) {
            for (const plcopen::Task* task : *tasks) {
                TaskView& entry = own.tasks.emplace_back();
                entry.name = task->name;
                for (const plcopen::PouInstance& instance : task->pouInstances)
                    entry.programs.push_back(instance.name);
                // Set by a task in any application, even one that calls no program.
                view.has_tasks = true;
            }
        }
    }
    return view;
}

}  // namespace kodrun::projectcheck

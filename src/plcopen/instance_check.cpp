/*
 * Finds calls in the Structured Text of programs whose target is declared nowhere the program can
 * see, and reports them as warnings. A scanner extracts the called names from the program body,
 * and each name is then looked up among the program's own variables and a scope of pous, global
 * lists and their variables. The scope shared by the whole document is filled first and copied for
 * each resource, so declarations of one application do not count for another. Look-ups ignore case
 * by lowering both sides, while the reported names keep their spelling.
 */
#include "plcopen/instance_check.hpp"

#include <cctype>
#include <set>

#include <fmt/format.h>

#include "common/text_case.hpp"

namespace kodrun::plcopen {
namespace {

// The cast matters: passing a negative `char`, such as a byte of a UTF-8 letter, to `std::isalpha`
// is undefined behaviour.
bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

// Letters, digits, "_" and "." make a (qualified) name; "#" and "%" keep typed literals (T#5S) and
// direct addresses (%QW0) in one token.
bool IsNamePart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '#';
}

// Keywords after which a statement begins, and keywords that are followed by "(" without being calls.
const std::set<std::string> kStatementStarts{"THEN", "ELSE", "DO", "REPEAT"};
// Both sets hold upper case, so a word must be upper-cased before the look-up; "if (a) then" is
// then recognised as well.
const std::set<std::string> kNoCall{"IF", "ELSIF", "WHILE", "UNTIL", "CASE", "FOR", "TO",     "BY",
                                    "OF", "NOT",   "AND",   "OR",    "XOR",  "MOD", "RETURN", "EXIT"};

// Skips a comment or string literal starting at i; returns false when there is none.
bool SkipCommentOrString(std::string_view code, size_t& i) {
    // Needs i to lie inside the code. A "(" or "/" as the last character is harmless, because
    // `compare` then sees a shorter piece that does not match.
    if (code.compare(i, 2, "(*") == 0) {
        // The search starts behind the opening pair, so that "(*)" does not close itself with its
        // own star. An unterminated comment runs to the end of the code.
        const size_t end = code.find("*)", i + 2);
        i = end == std::string_view::npos ? code.size() : end + 2;
        return true;
    }
    if (code.compare(i, 2, "//") == 0) {
        const size_t end = code.find('\n', i);
        i = end == std::string_view::npos ? code.size() : end + 1;
        return true;
    }
    if (code[i] == '\'' || code[i] == '"') {
        const char quote = code[i];
        for (++i; i < code.size() && code[i] != quote; ++i) {
            if (code[i] == '$') ++i;  // "$'" is an escaped quote
        }
        // Steps over the closing quote. For an unterminated literal ending in "$", the loop leaves
        // i one past the size, so the result is limited to the end of the code.
        i = std::min(i + 1, code.size());
        return true;
    }
    return false;
}

// What a program can name besides its own variables. All entries are in lower case, so queries
// must be lowered too.
struct Scope {
    std::set<std::string> pous;
    std::set<std::string> lists;
    std::set<std::string> list_variables;  // "list.variable"
    std::set<std::string> global_variables;
};

template <typename Lists>
void AddLists(Scope& scope, const Lists& lists) {
    for (const GlobalVars* list : lists) {
        const std::string name = AsciiLower(list->name);
        // A list without a name cannot be used as a qualifier; its variables are then reachable by
        // their plain name only.
        if (!name.empty()) scope.lists.insert(name);
        for (const Variable& variable : list->variables) {
            const std::string variable_name = AsciiLower(variable.name);
            scope.global_variables.insert(variable_name);
            if (!name.empty()) scope.list_variables.insert(name + "." + variable_name);
        }
    }
}

// Collects the input, local, in-out, output and temporary variables in lower case; a pou without
// an interface has none.
std::set<std::string> PouVariables(const Pou& pou) {
    std::set<std::string> names;
    if (!pou.interface_) return names;
    const Interface& interface = *pou.interface_;
    const auto add = [&](const VariableSection& section) {
        for (const Variable& variable : section.variables) names.insert(AsciiLower(variable.name));
    };
    for (const InputVars& section : interface.inputVars) add(section);
    for (const LocalVars& section : interface.localVars) add(section);
    if (interface.inOutVars) add(*interface.inOutVars);
    if (interface.outputVars) add(*interface.outputVars);
    if (interface.tempVars) add(*interface.tempVars);
    return names;
}

// Decides by the leading part of the name. If that part is a list, list and variable must match
// together: "Area.Pump1.Reset" is looked up as "area.pump1". Otherwise only the first part counts,
// so "fb.Sub" is declared as soon as "fb" is; members below it are not checked.
bool Declared(const std::string& called, const std::set<std::string>& locals, const Scope& scope) {
    const std::string name = AsciiLower(called);
    const size_t dot = name.find('.');
    const std::string first = name.substr(0, dot);
    // The list is tested first and settles the answer, even if a local variable has the same name
    // as the list.
    if (dot != std::string::npos && scope.lists.contains(first)) {
        const size_t second = name.find('.', dot + 1);
        return scope.list_variables.contains(name.substr(0, second));
    }
    return locals.contains(first) || scope.global_variables.contains(first) || scope.pous.contains(first);
}

void CheckPrograms(const std::vector<const Pou*>& programs, const Scope& scope,
                   std::vector<UndeclaredInstance>& out) {
    for (const Pou* pou : programs) {
        if (pou->pouType != "program" || !pou->body) continue;
        const std::set<std::string> locals = PouVariables(*pou);
        // Limits the output to one entry per program and spelling, however often the instance is
        // called.
        std::set<std::string> reported;
        for (const std::string& called : CalledInstances(pou->body->st.xhtml.text)) {
            if (Declared(called, locals, scope) || !reported.insert(called).second) continue;
            out.push_back(UndeclaredInstance{pou->name, called});
        }
    }
}

// Turns an absent result into an empty vector, so callers can loop without a check.
template <typename Pointers>
std::vector<const Pou*> AllOf(const Pointers& pointers) {
    return pointers ? std::vector<const Pou*>(pointers->begin(), pointers->end()) : std::vector<const Pou*>{};
}

}  // namespace

// A single pass in which `statement_start` tells whether the next name would open a statement. In
// "x := TO_INT(y); Pump1();" the flag is cleared by "x" and stays off at "TO_INT", then ";" sets
// it and "Pump1" is recorded.
std::vector<std::string> CalledInstances(std::string_view code) {
    std::vector<std::string> calls;
    bool statement_start = true;
    size_t i = 0;
    while (i < code.size()) {
        const char c = code[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // A comment leaves the flag as it was, so a call after "; (* start *)" still counts. A
        // literal is part of an expression and clears it.
        const bool literal = c == '\'' || c == '"';
        if (SkipCommentOrString(code, i)) {
            if (literal) statement_start = false;
            continue;
        }
        if (IsNameStart(c) || c == '%') {
            const size_t begin = i;
            for (++i; i < code.size() && IsNamePart(code[i]); ++i) {
            }
            const std::string name(code.substr(begin, i - begin));
            const std::string upper = AsciiUpper(name);
            // Looks ahead with a separate index, because "Pump1 ()" is a call too. The scan itself
            // resumes right behind the name.
            size_t next = i;
            while (next < code.size() && std::isspace(static_cast<unsigned char>(code[next]))) ++next;
            if (statement_start && c != '%' && next < code.size() && code[next] == '(' &&
                !kNoCall.contains(upper) && name.find('#') == std::string::npos) {
                calls.push_back(name);
            }
            // Set anew after every name: "THEN" opens a statement, an ordinary name does not.
            statement_start = kStatementStarts.contains(upper);
            continue;
        }
        // A statement begins after ";" and after a case label's ":" (not ":=").
        statement_start = c == ';' || (c == ':' && (i + 1 >= code.size() || code[i + 1] != '='));
        ++i;
    }
    return calls;
}

std::vector<UndeclaredInstance> FindUndeclaredInstances(PLCOpenXML& document) {
    // What every application sees: the pous of the types and the lists carried by the project.
    Scope shared;
    // Every pou of the types must be in the scope before the first program is checked, as a
    // program may call one that is listed after it.
    const std::vector<const Pou*> type_pous = AllOf(document.types.GetAllPous());
    for (const Pou* pou : type_pous) shared.pous.insert(AsciiLower(pou->name));
    if (document.addData) {
        if (auto lists = document.addData->GetAllGlobalVars()) AddLists(shared, *lists);
    }

    std::vector<UndeclaredInstance> undeclared;
    CheckPrograms(type_pous, shared, undeclared);
    if (auto resources = document.GetAllResources()) {
        for (auto* resource : *resources) {
            // A fresh copy for each resource keeps its pous and lists out of the next one's scope.
            Scope scope = shared;
            const std::vector<const Pou*> pous = AllOf(resource->GetAllPous());
            for (const Pou* pou : pous) scope.pous.insert(AsciiLower(pou->name));
            if (auto lists = resource->GetAllGlobalVars()) AddLists(scope, *lists);
            CheckPrograms(pous, scope, undeclared);
        }
    }
    return undeclared;
}

// Only reports: the document is not changed and the caller gets no result.
void WarnOfUndeclaredInstances(PLCOpenXML& document, std::string_view document_name, Progress& progress) {
    for (const UndeclaredInstance& found : FindUndeclaredInstances(document)) {
        progress.UpdateWarning(kInstanceCheckStep,
                               fmt::format("program '{}' calls '{}', which is not declared (document '{}')",
                                           found.program, found.instance, document_name));
    }
}

}  // namespace kodrun::plcopen

#pragma once
// A generated Structured Text program: its name, kind, declared variables and code.
#include <map>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "stcode/code_model.hpp"
#include "stcode/declaration.hpp"

namespace kodrun::stcode {

struct STCode {
    std::string Name;
    // "PROGRAM".
    std::string Type;
    bool NonPersistent = false;
    // The variables the program declares.
    VarsList Declaration;
    std::string Code;

    void AddDeclaration(const Vars& variable) { Declaration.push_back(variable); }
    // Prepares each variable (PrepareVariable) and appends it; the first error ends it, the variables
    // before it staying appended.
    Result<void> AddDeclarations(const std::string& library_namespace, VarsList variables);
    // Reads the program declaration file "<Template>/<ProgramName>.yaml", when there is one: its
    // nonPersistent flag, then its temps and locals. A read or parse error is returned and nothing is
    // taken over. A preparation error stops only its own list; the first one is returned after both.
    Result<void> AddDeclarationFromFile(const Data& data);
};

// Application name to its programs, in generation order.
using STCodeList = std::map<std::string, std::vector<STCode>>;

// Rewrites the variable's type for declaration: "ARRAY[low..high] OF T" becomes T with an array of
// high - low + 1 elements, and the first "$LibraryNamespace" becomes the namespace. A prepared type is
// left as it is.
Result<void> PrepareVariable(Vars& variable, const std::string& library_namespace);

}  // namespace kodrun::stcode

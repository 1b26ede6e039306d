#pragma once
// Finding and reading the library declaration file of a plant object's type and library version.
#include <string>

#include "common/result.hpp"
#include "stcode/code_model.hpp"
#include "stcode/declaration.hpp"

namespace kodrun::stcode {

class DeclarationHandler {
  public:
    // root: the declaration root, <libs>/gen.
    explicit DeclarationHandler(std::string root) : root_(std::move(root)) {}

    const std::string& Root() const { return root_; }

    // "<root>/gen_<version>/<type>.yaml".
    std::string GetFilenameByObjectVersion(const Object& object) const;
    // The read error as it is, a parse error as "'%v' in file '%v'". Type and version come from the
    // DMS, so a type or version that could name anything but a file of its version folder is refused.
    Result<Declaration> ReadDeclaration(const Object& object) const;

  private:
    std::string root_;
};

}  // namespace kodrun::stcode

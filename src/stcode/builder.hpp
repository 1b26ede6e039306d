#pragma once
// The Structured Text builder: one program's text from the code model and a program template. One
// builder serves all programs of an application, so each library declaration is read once for them.
//
// Templates are run with the builder itself as data (see code_model_binding.hpp for what they reach).
#include <map>
#include <memory>
#include <string>

#include "common/progress.hpp"
#include "common/result.hpp"
#include "stcode/code_model.hpp"
#include "stcode/declaration.hpp"
#include "stcode/declaration_handler.hpp"
#include "stcode/st_code.hpp"

namespace kodrun::templating {
class Template;
}

namespace kodrun::stcode {

// The stage label of the builder's warnings.
inline constexpr const char* kGenerateStep = "GenerateProgramSTCode";

class Builder {
  public:
    // declaration_dir: the declaration root, <libs>/gen.
    Builder(std::string declaration_dir, Progress& progress);

    // The banner the precompiler sets before each program.
    std::string GenerateText;
    std::string DeclarationDir;
    stcode::Declarations Declarations;
    // The program being generated.
    Data ObjectData;

    // A program from the template file data.Template: the objects sorted, their declarations loaded
    // and their temporaries declared.
    Result<STCode> Generate(Data data, const std::string& type);
    // A program from "<data.Template>/<data.ProgramName>.tmpl" with the declarations of its program
    // declaration file; no object declaration is loaded.
    Result<STCode> GenerateInit(Data data, const std::string& type);

    // The cached declaration; none when no generation of this builder has loaded it.
    Declaration* GetDeclaration(const std::string& type, const std::string& version);
    const Declaration* GetDeclaration(const std::string& type, const std::string& version) const;
    const std::string& GetGenerateText() const { return GenerateText; }

    // For the generators: the object's declaration from the cache, read on first use.
    Result<Declaration*> LoadDeclaration(const Object& object);
    // Runs the template file with the builder as data; each file is parsed once per builder.
    Result<std::string> RunTemplate(const std::string& path);

  private:
    DeclarationHandler handler_;
    Progress& progress_;
    std::map<std::string, std::shared_ptr<const templating::Template>> templates_;
};

}  // namespace kodrun::stcode

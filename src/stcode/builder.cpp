/*
 * Produces a program's Structured Text by running a template with the builder itself as data. A
 * generation first stores its input in ObjectData, then gathers declarations, and runs the
 * template last, because the template reads both from the builder. Parsed templates and loaded
 * declarations stay cached between programs, while ObjectData is replaced by each generation, so
 * one builder cannot run two generations at the same time.
 */
#include "stcode/builder.hpp"

#include <utility>

#include <fmt/format.h>

#include "common/utf8_path.hpp"
#include "stcode/code_model_binding.hpp"
#include "templating/template.hpp"

namespace kodrun::stcode {

// DeclarationDir is declared before handler_ and so is initialised first; its copy is taken before
// the string is moved away.
Builder::Builder(std::string declaration_dir, Progress& progress)
    : DeclarationDir(declaration_dir), handler_(std::move(declaration_dir)), progress_(progress) {}

Result<STCode> Builder::Generate(Data data, const std::string& type) {
    ObjectData = std::move(data);
    STCode code{ObjectData.ProgramName, type, false, {}, {}};
    SortObjects(ObjectData.Objects);
    for (const Object& object : ObjectData.Objects) {
        // The version is a key of the declaration cache, so an object without one ends the whole
        // generation instead of being skipped.
        if (!object.Version)
            return fail(ErrorKind::InvalidInput, "object version missing path: '{}'", object.Prefix);
        auto declaration = LoadDeclaration(object);
        if (!declaration) return fail(declaration.error());
        VarsList temps = (*declaration)->GetAllTempVars(object.Prefix, ObjectData.Platform);
        auto declared = code.AddDeclarations(object.Namespace, std::move(temps));
        if (!declared) return fail(declared.error());
    }
    auto text = RunTemplate(ObjectData.Template);
    if (!text) return fail(text.error());
    code.Code = std::move(*text);
    return code;
}

Result<STCode> Builder::GenerateInit(Data data, const std::string& type) {
    ObjectData = std::move(data);
    STCode code{ObjectData.ProgramName, type, false, {}, {}};
    SortObjects(ObjectData.Objects);
    // The program still generates without its declarations; the warning says what is missing.
    if (auto declared = code.AddDeclarationFromFile(ObjectData); !declared) {
        progress_.UpdateWarning(kGenerateStep, declared.error().text);
    }
    // Here Template is a folder: "init" with the program name "Main" runs "init/Main.tmpl".
    auto text = RunTemplate(ObjectData.Template + "/" + ObjectData.ProgramName + ".tmpl");
    if (!text) return fail(text.error());
    code.Code = std::move(*text);
    return code;
}

Declaration* Builder::GetDeclaration(const std::string& type, const std::string& version) {
    // Casting const away is sound here, since this overload is called on a non-const builder.
    return const_cast<Declaration*>(std::as_const(*this).GetDeclaration(type, version));
}

const Declaration* Builder::GetDeclaration(const std::string& type, const std::string& version) const {
    // The cache is keyed by version first and object type second, and a miss at either level gives
    // null without adding an entry.
    const auto types = Declarations.find(version);
    if (types == Declarations.end()) return nullptr;
    const auto found = types->second.find(type);
    return found == types->second.end() ? nullptr : &found->second;
}

Result<Declaration*> Builder::LoadDeclaration(const Object& object) {
    const std::string version = object.Version.value_or("");
    if (Declaration* cached = GetDeclaration(object.Name, version)) return cached;
    progress_.LogDebug(
        fmt::format("read declaration file '{}'", handler_.GetFilenameByObjectVersion(object)));
    auto read = handler_.ReadDeclaration(object);
    if (!read) return fail(read.error());
    // Stored only after a successful read, so a failed one leaves no entry behind and the next
    // call tries the file again.
    Declaration& stored = AddDeclaration(Declarations, version)[object.Name] = std::move(*read);
    return &stored;
}

Result<std::string> Builder::RunTemplate(const std::string& path) {
    auto parsed = templates_.find(path);
    if (parsed == templates_.end()) {
        templating::ParseOptions options;
        options.functions = TemplateFunctions();
        auto tmpl = templating::ParseFiles({PathFromUtf8(path)}, options);
        if (!tmpl) return fail(tmpl.error());
        // Keyed by the path as given and kept for the builder's lifetime: a template file edited
        // after its first use is not read again. A parse failure is not cached.
        parsed = templates_.emplace(path, std::move(*tmpl)).first;
    }
    return templating::Execute(*parsed->second, templating::ValueRef(*this));
}

}  // namespace kodrun::stcode

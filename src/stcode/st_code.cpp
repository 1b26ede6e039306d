/*
 * Rewrites the type text of declared variables and appends them to a program's Declaration.
 * AddDeclarationFromFile hands the file's temps and then its locals to AddDeclarations, which runs
 * PrepareVariable on each variable. Array types are resolved first and the namespace filled in
 * afterwards, so the placeholder is replaced in the element type that is left.
 */
#include "stcode/st_code.hpp"

#include <cstdint>
#include <filesystem>
#include <limits>

#include "common/utf8_path.hpp"
#include "stcode/declaration_file.hpp"
#include "stcode/text_functions.hpp"

namespace kodrun::stcode {
namespace {

constexpr std::string_view kNamespacePlaceholder = "$LibraryNamespace";

Error ArrayError(const std::string& type, const Vars& variable, const std::string& problem) {
    return Error::Of(ErrorKind::InvalidInput,
                     "array type '" + type + "' of variable '" + variable.Name + "' " + problem);
}

// For "ARRAY[1..10] OF INT" the bounds text is "1..10", read as 1 and 10, which leaves the type
// INT with 10 elements. A second dimension as in "[1..2,1..3]" is refused as malformed, because
// "2,1" does not read as a number.
Result<void> PrepareArray(Vars& variable, std::string& base_type) {
    auto bounds_text = CutBetween(base_type, R"(\[)", R"(\])");
    if (!bounds_text) return fail(bounds_text.error());
    auto bounds = ExtractNumbers(*bounds_text);
    if (!bounds) return fail(ArrayError(base_type, variable, "has malformed bounds: " + bounds.error().text));
    if (bounds->size() < 2) return fail(ArrayError(base_type, variable, "needs a lower and an upper bound"));
    const int64_t low = (*bounds)[0];
    const int64_t high = (*bounds)[1];
    if (high < low) return fail(ArrayError(base_type, variable, "has an upper bound below its lower bound"));
    // Unsigned, so that bounds far apart cannot overflow.
    const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
    // span + 1 has to fit int64_t, so a span equal to the maximum is already one too large.
    if (span >= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return fail(ArrayError(base_type, variable, "has too many elements"));
    }
    const auto size = static_cast<int64_t>(span + 1);

    // Without an "OF", TrimLeft would return the whole text; that case gets an empty element
    // instead and is refused below.
    const std::string element =
        base_type.find("OF") == std::string::npos ? std::string() : TrimWhitespace(TrimLeft(base_type, "OF"));
    if (element.empty() || element.find("ARRAY") != std::string::npos) {
        return fail(ArrayError(base_type, variable, "has no plain element type after 'OF'"));
    }
    // Written only after the last check: base_type refers to the variable's own type, which the
    // errors above quote unchanged.
    base_type = element;
    variable.Type->Array = Array{size, std::nullopt};
    return {};
}

}  // namespace

Result<void> PrepareVariable(Vars& variable, const std::string& library_namespace) {
    if (!variable.Type || !variable.Type->BaseType) return {};
    std::string& base_type = *variable.Type->BaseType;
    if (base_type.find("ARRAY") != std::string::npos) {
        auto prepared = PrepareArray(variable, base_type);
        if (!prepared) return prepared;
    }
    const auto placeholder = base_type.find(kNamespacePlaceholder);
    if (placeholder != std::string::npos) {
        base_type.replace(placeholder, kNamespacePlaceholder.size(), library_namespace);
    }
    return {};
}

Result<void> STCode::AddDeclarations(const std::string& library_namespace, VarsList variables) {
    for (Vars& variable : variables) {
        auto prepared = PrepareVariable(variable, library_namespace);
        if (!prepared) return prepared;
        Declaration.push_back(std::move(variable));
    }
    return {};
}

Result<void> STCode::AddDeclarationFromFile(const Data& data) {
    const std::filesystem::path path = PathFromUtf8(data.Template + "/" + data.ProgramName + ".yaml");
    std::error_code code;
    // Only a missing file counts as having no declarations; a path whose state cannot be
    // determined still goes to the reader, so its failure is returned.
    if (std::filesystem::status(path, code).type() == std::filesystem::file_type::not_found) return {};
    auto file = ReadDeclarationFile(path);
    if (!file) return fail(file.error());
    NonPersistent = file->General.NonPersistent;
    auto temps = AddDeclarations(data.Namespace, std::move(file->TempVars));
    auto locals = AddDeclarations(data.Namespace, std::move(file->LocalVars));
    if (!temps) return temps;
    return locals;
}

}  // namespace kodrun::stcode

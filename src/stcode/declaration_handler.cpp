/*
 * Turns a plant object's type and library version into the path of its declaration file and reads
 * that file. ReadDeclaration checks both names before it asks GetFilenameByObjectVersion for the
 * path, which does no checking of its own.
 */
#include "stcode/declaration_handler.hpp"

#include <algorithm>
#include <string_view>

#include "common/utf8_path.hpp"
#include "stcode/declaration_file.hpp"

namespace kodrun::stcode {
namespace {

// One plain folder or file name: no separators, drive letters, control characters or dot names.
bool IsPlainName(std::string_view name) {
    // These pass the character test below, since none of them holds a refused character.
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7f;
    });
}

}  // namespace

std::string DeclarationHandler::GetFilenameByObjectVersion(const Object& object) const {
    return root_ + "/" + GetDeclarationVersionDir(object) + "/" + object.Name + ".yaml";
}

Result<Declaration> DeclarationHandler::ReadDeclaration(const Object& object) const {
    // A missing version counts as empty and is refused like "..", "a/b" or "C:", before any file
    // is opened.
    if (!IsPlainName(object.Name) || !IsPlainName(object.Version.value_or(""))) {
        return fail(ErrorKind::NotFound,
                    "object type '{}' with version '{}' of path '{}' names no declaration file", object.Name,
                    object.Version.value_or(""), object.Prefix);
    }
    return ReadDeclarationFile(PathFromUtf8(GetFilenameByObjectVersion(object)));
}

}  // namespace kodrun::stcode

/*
 * Fills the locals and globals of one program from declarations and device slots. AddDeclarations
 * is the common way in for declared variables: it splits an ARRAY type into element type and
 * bounds, then puts the type in its library namespace. The two coupler functions belong together:
 * the local array from AddIOSlotDeclaration has initial values that name the globals
 * AddIOSlotGlobals creates, so both must form those names alike. AddOwnDeclarations relies on
 * object types the caller has filled in before.
 */
#include "iomap/program_declarations.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "catalogue/number_text.hpp"
#include "common/iec_types.hpp"
#include "common/path_guard.hpp"
#include "common/text_case.hpp"
#include "common/utf8_path.hpp"
#include "iomap/io_config_yaml.hpp"

namespace kodrun::iomap {
namespace {

constexpr std::string_view kNamespacePlaceholder = "$LibraryNamespace";

std::string WithoutWhiteSpace(const std::string& text) {
    std::string kept;
    for (char c : text) {
        // Blanks inside the text go too, so " STRING (80)" becomes "STRING(80)". The cast is
        // needed because isspace is undefined for negative char values.
        if (!std::isspace(static_cast<unsigned char>(c))) kept += c;
    }
    return kept;
}

// upper - lower + 1, or nothing when that leaves the 64-bit range: the bounds come from the file, and
// each may be near either end of it.
std::optional<int64_t> ArraySize(int64_t lower, int64_t upper) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    if (lower < 0 ? upper > kMax + lower - 1 : upper < kMin + lower) return std::nullopt;
    return upper - lower + 1;
}

// "ARRAY[1..4] OF INT" gives the element type "INT" and an array part of size 4.
Result<void> ResolveArray(Vars& variable, std::string& base_type) {
    // The caller must have set variable.Type, which receives the array part; the element type goes
    // back through base_type for the caller to store. For "ARRAY[1..4] OF INT", open is 5 and
    // close is 10, so the bounds text is "1..4".
    const std::size_t open = base_type.find('[');
    const std::size_t close = base_type.find(']', open == std::string::npos ? 0 : open);
    const std::string bounds_text = open != std::string::npos && close != std::string::npos
                                        ? base_type.substr(open + 1, close - open - 1)
                                        : "";
    auto bounds = catalogue::ExtractNumbers(bounds_text);
    if (!bounds && bounds.error().text != "no numbers found") return fail(bounds.error());
    if (!bounds || bounds->size() < 2) {
        return fail(ErrorKind::InvalidInput,
                    "variable '{}': ARRAY type '{}' needs a lower and an upper bound", variable.Name,
                    base_type);
    }
    const std::optional<int64_t> size = ArraySize((*bounds)[0], (*bounds)[1]);
    if (!size) {
        return fail(ErrorKind::InvalidInput, "variable '{}': ARRAY type '{}' has bounds too far apart",
                    variable.Name, base_type);
    }
    // Done after the error messages, which quote the full type. In "ARRAY[1..4] OF INT" the OF is
    // at 12, and the text from 14 on, " INT", loses its blank. Without OF the element type is
    // empty.
    const std::size_t of = base_type.find("OF");
    base_type = of == std::string::npos ? "" : WithoutWhiteSpace(base_type.substr(of + 2));
    iomap::Array array;
    array.Size = *size;
    array.Lower = (*bounds)[0];
    variable.Type->Array = array;
    return {};
}

std::string Qualified(const std::string& name_space, const std::string& name) {
    return fmt::format("{}.{}", name_space, name);
}

// "$LibraryNamespace" replaced by the namespace; otherwise the namespace and "." in front of a library
// type. Elementary types (STRING(80) too) belong to no library and stay as they are.
std::string InNamespace(const std::string& name_space, std::string type_name) {
    // The placeholder is tested first, so a type that carries it never gets a second namespace in
    // front. With namespace "Lib", both "$LibraryNamespace.FB_A" and "FB_A" become "Lib.FB_A".
    if (const std::size_t at = type_name.find(kNamespacePlaceholder); at != std::string::npos) {
        type_name.replace(at, kNamespacePlaceholder.size(), name_space);
        return type_name;
    }
    if (name_space.empty() || type_name.empty() || IsElementaryType(type_name)) return type_name;
    return Qualified(name_space, type_name);
}

// The input of the coupler's block that takes the slot array: an ARRAY input named "...IOSlots...".
const Vars* SlotArrayInput(const Declaration* coupler) {
    if (coupler == nullptr) return nullptr;
    for (const Vars& input : coupler->InputVars) {
        // The name matches in any letter case, the type only with ARRAY in upper case. The first
        // match wins; on null the caller sizes the array by its modules.
        if (AsciiLower(input.Name).find("ioslots") == std::string::npos) continue;
        if (input.GetBaseType().find("ARRAY") != std::string::npos) return &input;
    }
    return nullptr;
}

std::vector<std::string> SlotReferences(const std::string& prefix, const std::vector<IOSlots>& slots) {
    std::vector<std::string> references;
    // Starts at 1 because the first slot is the coupler, which is no module of its own array. Slot
    // number 3 under prefix "A1" gives "A1.IOSlot03".
    for (std::size_t i = 1; i < slots.size(); ++i) {
        references.push_back(fmt::format("{}.IOSlot{:02}", prefix, slots[i].IOSlot));
    }
    return references;
}

iomap::Array SlotArray(const std::vector<std::string>& references) {
    iomap::Array array;
    array.Size = static_cast<int64_t>(references.size());
    for (const std::string& reference : references) array.InitialValues.push_back({reference, 1});
    return array;
}

}  // namespace

Result<void> AddDeclarations(STCode& code, const std::vector<Vars>& variables,
                             const std::string& name_space) {
    // Each variable is copied, so the declaration it came from keeps its original type text.
    for (Vars variable : variables) {
        if (!variable.Type) variable.Type.emplace();
        std::string base_type = variable.Type->BaseType.value_or("");
        if (base_type.find("ARRAY") != std::string::npos) {
            if (auto resolved = ResolveArray(variable, base_type); !resolved) return resolved;
        }
        variable.Type->BaseType = InNamespace(name_space, base_type);
        code.Declaration.push_back(std::move(variable));
    }
    return {};
}

Result<void> AddIOSlotDeclaration(ProgramUnderConstruction& program, const std::string& prefix,
                                  const std::vector<IOSlots>* slots, const std::string& name_space,
                                  const Declaration* coupler) {
    if (slots == nullptr || slots->empty()) return {};
    const std::vector<std::string> references = SlotReferences(prefix, *slots);
    std::vector<Vars>& declarations = program.Code.Declaration;
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        Vars& declared = declarations[i];
        // A slot array this run made for another coupler is that coupler's, even when it is empty.
        if (program.MadeSlotArrays.contains(i)) continue;
        if (AsciiLower(declared.GetBaseType()).find("ioslot") == std::string::npos) continue;
        if (!declared.Type->Array || declared.Type->Array->Size != 0) continue;
        declared.Name = prefix + declared.Name;
        declared.Type->Array = SlotArray(references);
        return {};
    }
    Vars array;
    array.Name = prefix + "IOSlots";
    array.Type.emplace().BaseType = "intf_IOSlot";
    array.Type->Array = SlotArray(references);
    // The array is assigned to the block's input: it takes that input's bounds and element type, the
    // slots from its lower bound on and the rest at their default.
    if (const Vars* input = SlotArrayInput(coupler)) {
        // Works on a copy, since ResolveArray writes the array part into the variable and the
        // coupler's declaration must keep its own. Type is set here, because SlotArrayInput found
        // ARRAY in the base type.
        Vars shape = *input;
        std::string element_type = shape.GetBaseType();
        if (auto resolved = ResolveArray(shape, element_type); !resolved) return resolved;
        const int64_t capacity = shape.Type->Array->Size;
        if (static_cast<int64_t>(references.size()) > capacity) {
            return fail(ErrorKind::InvalidInput,
                        "coupler '{}' has {} modules, but the input '{}' of '{}' takes {}", prefix,
                        references.size(), input->Name, coupler->General.Name, capacity);
        }
        array.Type->BaseType = InNamespace(name_space, element_type);
        // An input ARRAY[1..8] with 3 modules gives lower bound 1, size 8 and 3 initial values;
        // with 9 modules the check above has already refused it.
        array.Type->Array->Lower = shape.Type->Array->Lower;
        array.Type->Array->Size = capacity;
    }
    // The size before the append is the index the new array gets. Recorded after push_back it
    // would mark the wrong entry, and a later coupler could take over this array when it is empty.
    program.MadeSlotArrays.insert(declarations.size());
    declarations.push_back(std::move(array));
    return {};
}

void AddIOSlotGlobals(STCode& code, const std::string& prefix, const std::string& name_space,
                      const std::vector<IOSlots>& slots) {
    // Every slot gets a global, the coupler's own included, unlike the references in the slot
    // array. BaseType must have been set on each slot before.
    for (const IOSlots& slot : slots) {
        Vars global;
        global.Name = fmt::format("IOSlot{:02}", slot.IOSlot);
        global.Prefix = prefix;
        global.Comment = slot.FunctionName;
        iomap::Type& type = global.Type.emplace();
        type.BaseType = Qualified(name_space, slot.BaseType);
        // An absent or empty configuration leaves Variables unset; otherwise each entry becomes a
        // member whose initial value is, for namespace "Lib" and variable "X", "Lib.X".
        if (slot.Config && !slot.Config->empty()) {
            std::vector<Variable>& members = type.Variables.emplace();
            for (const Config& config : *slot.Config) {
                Variable member;
                member.Name = config.Name;
                member.Type.emplace().InitialValue =
                    name_space.empty() ? config.Variable : Qualified(name_space, config.Variable);
                members.push_back(std::move(member));
            }
        }
        code.Globals.push_back(std::move(global));
    }
}

void AddInOutGlobals(STCode& code, const std::string& prefix, const std::string& name_space,
                     const Declaration& declaration) {
    for (const Vars& variable : declaration.InOutVars) {
        Vars global;
        global.Name = variable.Name;
        global.Prefix = prefix;
        global.Comment = variable.Comment;
        global.Type.emplace().BaseType = InNamespace(name_space, variable.GetBaseType());
        code.Globals.push_back(std::move(global));
    }
}

Result<void> AddOwnDeclarations(STCode& code, const Data& data) {
    auto path = GuardedPath(PathFromUtf8(data.TemplateDir), {data.ProgramName + ".yaml"});
    if (!path) return fail(path.error());
    std::error_code exists_code;
    // A failed check counts as no file, so the instances below are made instead. A file that
    // exists replaces them entirely, even when it declares nothing.
    if (std::filesystem::exists(*path, exists_code)) {
        auto declaration = ReadDeclaration(*path);
        if (!declaration) return fail(declaration.error());
        if (auto added = AddDeclarations(code, declaration->TempVars, data.Namespace); !added) return added;
        return AddDeclarations(code, declaration->LocalVars, data.Namespace);
    }
    // Each instance is of its own device's library, which need not be the program's first.
    for (const Object& object : data.Objects) {
        // FunctionType must be filled in by now, or no instance is made; functions and objects
        // without a function name get none either.
        if (object.FunctionType != "FUNCTION_BLOCK" || !object.FunctionName) continue;
        Vars instance;
        instance.Name = "fb_" + object.Prefix;
        // AddDeclarations puts the namespace in front, giving for example "Lib.FB_A".
        instance.Type.emplace().BaseType = "FB_" + *object.FunctionName;
        instance.Comment = object.Comment;
        const std::string name_space =
            object.IODevice != nullptr ? object.IODevice->GetNamespace() : data.Namespace;
        if (auto added = AddDeclarations(code, {instance}, name_space); !added) return added;
    }
    return {};
}

}  // namespace kodrun::iomap

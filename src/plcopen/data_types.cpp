// IEC type names and initial values as PLCopen type and value elements.
#include <algorithm>
#include <array>
#include <cctype>

#include "plcopen/plcopen_xml.hpp"

namespace kodrun::plcopen {
namespace {

// Turns type names and initial values from declarations into the typed elements of the document
// model. One table maps each elementary type to its declared name and its document name, and the
// lookups scan it in either direction. The AssertDatatype methods try that table first, two of
// them then try a pointer, and whatever is left is stored as a derived type under its name, so an
// unknown name is never an error. The value builders append an entry to a list, fill it through
// the returned reference and mostly hand it back for further filling.
struct ElementaryName {
    std::string_view type_name;  // as written in declarations
    std::string_view element;    // as written in the document
    Elementary type;
};

constexpr std::array<ElementaryName, 27> kElementaries{{
    {"BOOL", "BOOL", Elementary::kBool},
    {"BYTE", "BYTE", Elementary::kByte},
    {"WORD", "WORD", Elementary::kWord},
    {"DWORD", "DWORD", Elementary::kDword},
    {"LWORD", "LWORD", Elementary::kLword},
    {"SINT", "SINT", Elementary::kSint},
    {"INT", "INT", Elementary::kInt},
    {"DINT", "DINT", Elementary::kDint},
    {"LINT", "LINT", Elementary::kLint},
    {"USINT", "USINT", Elementary::kUsint},
    {"UINT", "UINT", Elementary::kUint},
    {"UDINT", "UDINT", Elementary::kUdint},
    {"ULINT", "ULINT", Elementary::kUlint},
    {"REAL", "REAL", Elementary::kReal},
    {"LREAL", "LREAL", Elementary::kLreal},
    {"TIME", "TIME", Elementary::kTime},
    {"DATE", "DATE", Elementary::kDate},
    {"DT", "DT", Elementary::kDt},
    {"TOD", "TOD", Elementary::kTod},
    {"STRING", "string", Elementary::kString},
    {"WSTRING", "wstring", Elementary::kWstring},
    {"ANY", "ANY", Elementary::kAny},
    {"ANY_REAL", "ANY_REAL", Elementary::kAnyReal},
    {"ANY_INT", "ANY_INT", Elementary::kAnyInt},
    {"ANY_BIT", "ANY_BIT", Elementary::kAnyBit},
    {"ANY_STRING", "ANY_STRING", Elementary::kAnyString},
    {"ANY_DATE", "ANY_DATE", Elementary::kAnyDate},
}};

// Stands inside a type name until Type::AssertDatatype puts the caller's library namespace in its
// place.
constexpr std::string_view kNamespacePlaceholder = "$LibraryNamespace";

// Variables and return types have no USINT slot; pointer and array base types do.
std::optional<Elementary> ElementaryFromTypeName(std::string_view type_name, bool with_usint) {
    // The match is exact and case-sensitive, so "STRING(80)" or "bool" is not found and the
    // callers treat it as no elementary type.
    for (const ElementaryName& entry : kElementaries) {
        if (entry.type_name == type_name) {
            // Without the slot the caller falls through to its derived branch, so a variable of
            // type USINT becomes a derived type named "USINT".
            if (entry.type == Elementary::kUsint && !with_usint) return std::nullopt;
            return entry.type;
        }
    }
    return std::nullopt;
}

bool Contains(std::string_view text, std::string_view fragment) {
    return text.find(fragment) != std::string_view::npos;
}

// Drops everything up to and including the first `word`, unless a letter of `word` comes before it.
std::string DropThrough(std::string text, std::string_view word) {
    const size_t at = text.find(word);
    if (at == std::string::npos) return text;
    for (size_t i = 0; i < at; ++i) {
        if (word.find(text[i]) != std::string_view::npos) return text;
    }
    return text.substr(at + word.size());
}

// "POINTER TO BYTE" → "BYTE".
std::string PointerTarget(std::string_view type_name) {
    // POINTER has to go first: its own O and T stand before "TO" and would make DropThrough return
    // the text unchanged. "POINTER TO BYTE" becomes " TO BYTE", then " BYTE".
    std::string rest = DropThrough(DropThrough(std::string(type_name), "POINTER"), "TO");
    // The lambda takes unsigned char because std::isspace is undefined for negative char values,
    // which non-ASCII bytes can be.
    rest.erase(std::remove_if(rest.begin(), rest.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
               rest.end());
    return rest;
}

// A substring test, so the word may stand anywhere in the name; a name with "*" is left to the
// derived branch.
bool IsPointer(std::string_view type_name) {
    return Contains(type_name, "POINTER") && !Contains(type_name, "*");
}

}  // namespace

std::string_view ElementName(Elementary type) {
    for (const ElementaryName& entry : kElementaries) {
        if (entry.type == type) return entry.element;
    }
    // Empty for a type that has no row in the table.
    return {};
}

std::optional<Elementary> ElementaryFromElement(std::string_view element, bool with_usint) {
    for (const ElementaryName& entry : kElementaries) {
        // Compares the document's spelling: "string" is found here, "STRING" is not.
        if (entry.element == element) {
            if (entry.type == Elementary::kUsint && !with_usint) return std::nullopt;
            return entry.type;
        }
    }
    return std::nullopt;
}

// True for an elementary type, false when the name was stored as derived. Pointers are not taken
// apart here, so "POINTER TO INT" is kept whole as a derived name.
bool BaseType::AssertDatatype(std::string_view type_name) {
    if (auto elementary = ElementaryFromTypeName(type_name, true)) {
        element = *elementary;
        return true;
    }
    element = Derived{std::string(type_name)};
    return false;
}

void BaseTypeArray::AssertDatatype(std::string_view type_name) {
    // A sized string ("STRING(80)") is a derived type here: the schema admits one type element only.
    if (auto elementary = ElementaryFromTypeName(type_name, true)) {
        element = *elementary;
    } else {
        element = Derived{std::string(type_name)};
    }
}

void Type::AssertDatatype(std::string_view type_name, std::string_view library_namespace) {
    if (auto elementary = ElementaryFromTypeName(type_name, false)) {
        element = *elementary;
        return;
    }
    std::string name(type_name);
    // Runs before the pointer test, so pointer and derived names both carry the real namespace.
    // Only the first placeholder is replaced, and an empty namespace leaves it standing.
    if (!library_namespace.empty()) {
        if (const size_t at = name.find(kNamespacePlaceholder); at != std::string::npos) {
            name.replace(at, kNamespacePlaceholder.size(), library_namespace);
        }
    }
    if (IsPointer(name)) {
        // Only a pointer to an elementary type becomes a Pointer; "POINTER TO Motor" falls through
        // and stays a derived type under its full name.
        if (auto target = ElementaryFromTypeName(PointerTarget(name), true)) {
            Pointer pointer;
            pointer.baseType.element = *target;
            element = std::move(pointer);
            return;
        }
    }
    element = Derived{std::move(name)};
}

void ReturnType::AssertDatatype(std::string_view type_name) {
    if (auto elementary = ElementaryFromTypeName(type_name, false)) {
        element = *elementary;
        return;
    }
    // Unlike for variables, each pointer becomes a Pointer here: the target of "POINTER TO Motor"
    // is stored as a derived base type "Motor".
    if (IsPointer(type_name)) {
        Pointer pointer;
        pointer.baseType.AssertDatatype(PointerTarget(type_name));
        element = std::move(pointer);
        return;
    }
    element = Derived{std::string(type_name)};
}

Value& StructValue::AddStructValue(std::string_view member, std::string_view text) {
    Value& entry = values.push_back(Value{});
    entry.AddNewMember(member);
    entry.AddSimpleValue(text);
    return entry;
}

// Returns the nested structure, not the entry, so the caller can add the inner members directly.
StructValue& StructValue::AddStructToStructValue(std::string_view member) {
    Value& entry = values.push_back(Value{});
    entry.AddNewMember(member);
    return entry.AddStructureValue();
}

Value& StructValue::AddVal(const Value& value) {
    return values.push_back(value);
}

Value& StructValue::AddStructArrayValue(std::string_view member, const std::vector<std::string>& texts) {
    Value& entry = values.push_back(Value{});
    entry.AddNewMember(member);
    // Created before the loop, so an empty list still gives the member an array value, with no
    // entries.
    ArrayValue& array = entry.arrayValue.emplace();
    for (const std::string& text : texts) array.values.push_back(Value{}).AddSimpleValue(text);
    return entry;
}

ArrayValue ArrayInitialValue(std::string_view base_type_name, const std::vector<std::string>& values) {
    // Holds for STRING, WSTRING and sized forms such as "STRING(80)": there abc is written as
    // 'abc', while for INT a 5 stays 5.
    const bool quoted = Contains(base_type_name, "STRING");
    ArrayValue array;
    for (const std::string& text : values) {
        array.values.push_back(Value{}).AddSimpleValue(quoted ? "'" + text + "'" : text);
    }
    return array;
}

void Variable::AssertInitialValue(const std::optional<std::string>& value) {
    if (!value) return;
    // Assigns a whole new InitialValue, so an earlier array or structure value does not survive
    // beside the simple one.
    initialValue = InitialValue{SimpleValue{*value}, std::nullopt, std::nullopt};
}

}  // namespace kodrun::plcopen

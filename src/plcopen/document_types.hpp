#pragma once
// Type and value elements of a PLCopen XML document, and their filling from IEC type names and
// initial values. A type element holds at most one of its alternatives.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "plcopen/owned_list.hpp"

namespace kodrun::plcopen {

// Elementary type elements in the order the schema lists them; kString and kWstring are written as
// "string" and "wstring". kUsint exists only below pointers and arrays.
enum class Elementary {
    kBool,
    kByte,
    kWord,
    kDword,
    kLword,
    kSint,
    kInt,
    kDint,
    kLint,
    kUsint,
    kUint,
    kUdint,
    kUlint,
    kReal,
    kLreal,
    kTime,
    kDate,
    kDt,
    kTod,
    kString,
    kWstring,
    kAny,
    kAnyReal,
    kAnyInt,
    kAnyBit,
    kAnyString,
    kAnyDate,
};

// The element name ("INT", "string").
std::string_view ElementName(Elementary type);
// The elementary type written as this element; kUsint only when `with_usint`.
std::optional<Elementary> ElementaryFromElement(std::string_view element, bool with_usint);

struct Derived {
    std::string name;
};

struct Dimension {
    int64_t lower = 0;
    int64_t upper = 0;
};

// `baseType` of a pointer.
struct BaseType {
    std::variant<std::monostate, Derived, Elementary> element;

    // True when the name was elementary; otherwise the name becomes a derived type.
    bool AssertDatatype(std::string_view type_name);
};

struct BaseTypeArray;

struct Array {
    Dimension dimension;
    Boxed<BaseTypeArray> baseType;
};

// `baseType` of an array.
struct BaseTypeArray {
    std::variant<std::monostate, Derived, Array, Elementary> element;

    void AssertDatatype(std::string_view type_name);
};

struct Pointer {
    BaseType baseType;
};

// `type` of a variable.
struct Type {
    std::variant<std::monostate, Derived, Pointer, Array, Elementary> element;

    // Replaces "$LibraryNamespace" by the library namespace when one is given.
    void AssertDatatype(std::string_view type_name, std::string_view library_namespace);
};

// `returnType` of an interface.
struct ReturnType {
    std::variant<std::monostate, Derived, Pointer, Array, Elementary> element;

    void AssertDatatype(std::string_view type_name);
};

struct SimpleValue {
    std::string value;
};

struct Value;
struct StructValue;

struct ArrayValue {
    List<Value> values;
};

struct StructValue {
    List<Value> values;

    // Member with a simple value.
    Value& AddStructValue(std::string_view member, std::string_view text);
    // Member holding a new, empty structure value; returns that structure value.
    StructValue& AddStructToStructValue(std::string_view member);
    // A copy of the value.
    Value& AddVal(const Value& value);
    // Member whose array value holds the texts, one simple value each.
    Value& AddStructArrayValue(std::string_view member, const std::vector<std::string>& texts);
};

struct Value {
    std::optional<std::string> name;
    std::optional<std::string> member;
    std::optional<std::string> value;
    std::optional<ArrayValue> arrayValue;
    std::optional<StructValue> structValue;
    std::optional<SimpleValue> simpleValue;

    void AddNewName(std::string_view text) { name = std::string(text); }
    void AddNewMember(std::string_view text) { member = std::string(text); }
    void AddSimpleValue(std::string_view text) { simpleValue = SimpleValue{std::string(text)}; }
    StructValue& AddStructureValue() { return structValue.emplace(); }
};

struct InitialValue {
    std::optional<SimpleValue> simpleValue;
    std::optional<StructValue> structValue;
    std::optional<ArrayValue> arrayValue;
};

// The array initial value of a list of texts: string base types get each entry in apostrophes.
ArrayValue ArrayInitialValue(std::string_view base_type_name, const std::vector<std::string>& values);

}  // namespace kodrun::plcopen

// IEC type names and initial values as type and value elements.
#include <gtest/gtest.h>

#include "document_fixture.hpp"

namespace kodrun::plcopen {
namespace {

// Declared ahead because the two overloads below call it before its definition, while the
// definition calls them in turn for the base types of pointers and arrays.
template <typename Variant>
std::string Describe(const Variant& element);

// This overload is preferred over the template for a BaseType, which is not a variant itself and
// has to be unwrapped before std::visit can take it.
std::string Describe(const BaseType& type) {
    return Describe(type.element);
}
std::string Describe(const BaseTypeArray& type) {
    return Describe(type.element);
}

// "INT", "derived:X", "pointer(INT)", "array[0..9](string)"; empty for no element.
template <typename Variant>
std::string Describe(const Variant& element) {
    // The last branch takes whatever is not named before it as an array. A new alternative without
    // a dimension and a base type would fail to compile here instead of being described wrongly.
    return std::visit(
        [](const auto& alternative) -> std::string {
            using T = std::decay_t<decltype(alternative)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return "";
            } else if constexpr (std::is_same_v<T, Elementary>) {
                return std::string(ElementName(alternative));
            } else if constexpr (std::is_same_v<T, Derived>) {
                return "derived:" + alternative.name;
            } else if constexpr (std::is_same_v<T, Pointer>) {
                return "pointer(" + Describe(alternative.baseType) + ")";
            } else {
                return "array[" + std::to_string(alternative.dimension.lower) + ".." +
                       std::to_string(alternative.dimension.upper) + "](" + Describe(*alternative.baseType) +
                       ")";
            }
        },
        element);
}

// A name that is not elementary is kept whole as a derived type, so no input is rejected.
TEST(DataTypes, VariableTypesFromTypeNames) {
    struct Case {
        std::string_view type_name;
        std::string_view library_namespace;
        std::string_view expected;
    };
    // Matching is exact: "int" and "STRING(80)" are derived. USINT is elementary only behind a
    // pointer, and "POINTER TO" gives a pointer only when an elementary name follows, with any
    // blanks or tabs between the words. Only the first $LibraryNamespace is replaced, and with an
    // empty namespace it stays in the name.
    const Case cases[] = {
        {"BOOL", "", "BOOL"},
        {"LWORD", "Lib_1_0", "LWORD"},
        {"STRING", "", "string"},
        {"WSTRING", "", "wstring"},
        {"ANY_DATE", "", "ANY_DATE"},
        {"USINT", "", "derived:USINT"},
        {"int", "", "derived:int"},
        {"STRING(80)", "", "derived:STRING(80)"},
        {"POINTER TO INT", "", "pointer(INT)"},
        {"POINTER TO USINT", "", "pointer(USINT)"},
        {"POINTER  TO\tSTRING", "", "pointer(string)"},
        {"POINTER TO MyStruct", "", "derived:POINTER TO MyStruct"},
        {"POINTER TO INT*", "", "derived:POINTER TO INT*"},
        // A letter of the word before it keeps the prefix: nothing elementary remains.
        {"PPOINTER TO INT", "", "derived:PPOINTER TO INT"},
        {"$LibraryNamespace.FB_Pump", "Lib_1_0", "derived:Lib_1_0.FB_Pump"},
        {"$LibraryNamespace.FB_Pump", "", "derived:$LibraryNamespace.FB_Pump"},
        {"$LibraryNamespace.A_$LibraryNamespace", "L", "derived:L.A_$LibraryNamespace"},
        {"POINTER TO $LibraryNamespace.ST_X", "L", "derived:POINTER TO L.ST_X"},
    };
    for (const Case& c : cases) {
        Type type;
        type.AssertDatatype(c.type_name, c.library_namespace);
        EXPECT_EQ(Describe(type.element), c.expected) << c.type_name;
    }
}

// The rules differ by place: a return type keeps a pointer to an unknown type as a pointer, where
// a variable makes the whole text a derived name. A return type also takes no namespace, so the
// placeholder stays.
TEST(DataTypes, ReturnPointerAndArrayBaseTypes) {
    const std::pair<std::string_view, std::string_view> return_cases[] = {
        {"INT", "INT"},
        {"USINT", "derived:USINT"},
        {"POINTER TO MyStruct", "pointer(derived:MyStruct)"},
        {"POINTER TO USINT", "pointer(USINT)"},
        {"$LibraryNamespace.X", "derived:$LibraryNamespace.X"},
    };
    for (const auto& [name, expected] : return_cases) {
        ReturnType type;
        type.AssertDatatype(name);
        EXPECT_EQ(Describe(type.element), expected) << name;
    }

    BaseType pointer_base;
    // The result tells whether the name was elementary. The second call on the same object
    // replaces the element set by the first.
    EXPECT_TRUE(pointer_base.AssertDatatype("USINT"));
    EXPECT_EQ(Describe(pointer_base), "USINT");
    EXPECT_FALSE(pointer_base.AssertDatatype("ST_X"));
    EXPECT_EQ(Describe(pointer_base), "derived:ST_X");

    // As the base of an array USINT is elementary, unlike as the type of a variable, while a
    // string with a length stays derived.
    const std::pair<std::string_view, std::string_view> array_cases[] = {{"USINT", "USINT"},
                                                                         {"WSTRING", "wstring"},
                                                                         {"STRING(20)", "derived:STRING(20)"},
                                                                         {"FB_X", "derived:FB_X"}};
    for (const auto& [name, expected] : array_cases) {
        BaseTypeArray array_base;
        array_base.AssertDatatype(name);
        EXPECT_EQ(Describe(array_base), expected) << name;
    }
}

// Lists the texts in order, with "?" for an entry that is not a simple value, so that such an
// entry shows up in a comparison instead of crashing the test.
std::vector<std::string> SimpleValues(const ArrayValue& array) {
    std::vector<std::string> texts;
    for (const Value& value : array.values)
        texts.push_back(value.simpleValue ? value.simpleValue->value : "?");
    return texts;
}

// Quotes are added by the element type: STRING, also with a length, and WSTRING elements get
// single quotes, so a becomes 'a', while numbers stay bare. The bounds are written as given,
// whatever the number of values.
TEST(DataTypes, ArrayVariablesKeepBoundsAndQuoteStringElements) {
    LocalVars locals;
    const Variable& names = locals.AddArrayVariable("names", "STRING(20)", {"a", "it's"}, 0, 10);
    EXPECT_EQ(Describe(names.type.element), "array[0..10](derived:STRING(20))");
    EXPECT_EQ(SimpleValues(*names.initialValue->arrayValue), (std::vector<std::string>{"'a'", "'it's'"}));

    const Variable& numbers = locals.AddArrayVariable("numbers", "INT", {"1", "2"}, 0, 2);
    EXPECT_EQ(SimpleValues(*numbers.initialValue->arrayValue), (std::vector<std::string>{"1", "2"}));

    const Variable& wide = locals.AddArrayVariable("wide", "WSTRING", {"w"}, 1, 1);
    EXPECT_EQ(SimpleValues(*wide.initialValue->arrayValue), (std::vector<std::string>{"'w'"}));

    // An empty list leaves out the initial value altogether, but the variable is still added,
    // which the count of four confirms.
    EXPECT_FALSE(locals.AddArrayVariable("empty", "USINT", {}, 0, 3).initialValue);
    EXPECT_EQ(locals.variables.size(), 4u);
}

// Unlike array elements, a scalar gets no quotes added, so a caller that needs a string literal
// has to pass it already quoted.
TEST(DataTypes, ScalarInitialValuesAreTakenUnquoted) {
    InputVars inputs;
    const Variable& text = inputs.AddVariable("s", "STRING", "", "abc");
    EXPECT_EQ(text.initialValue->simpleValue->value, "abc");
    // An empty text is a value and gives an initial value element; only nullopt leaves it out.
    const Variable& empty = inputs.AddVariable("e", "STRING", "", "");
    ASSERT_TRUE(empty.initialValue && empty.initialValue->simpleValue);
    EXPECT_EQ(empty.initialValue->simpleValue->value, "");
    EXPECT_FALSE(inputs.AddVariable("n", "INT", "", std::nullopt).initialValue);
    // Every new variable carries an empty XHTML documentation.
    EXPECT_EQ(text.documentation->xhtml.xmlns, "http://www.w3.org/1999/xhtml");
    EXPECT_EQ(text.documentation->xhtml.text, "");
}

// The literals come made: the document holds them as they are.
TEST(DataTypes, StructArrayValuesHoldTheirTexts) {
    StructValue structure;
    // Unlike AddArrayVariable this call gets no element type, so it has nothing to choose quotes
    // by, and the string literal arrives with its quotes and its $' escape in place.
    const Value& member = structure.AddStructArrayValue("m", {"1.5E6", "'it$'s'", "TRUE"});
    EXPECT_EQ(member.member, "m");
    EXPECT_EQ(SimpleValues(*member.arrayValue), (std::vector<std::string>{"1.5E6", "'it$'s'", "TRUE"}));
}

// Checks the written XML for one pointer and one array, including the order of type, documentation
// and initial value.
TEST(DataTypes, EncodedTypeElements) {
    PLCOpenXML doc = fixture::NewDocument();
    LocalVars& locals = doc.types.pous.AddPou("P", "program").AddInterface().AddLocalVars();
    locals.AddVariable("p", "POINTER TO USINT", "", std::nullopt);
    locals.AddArrayVariable("a", "STRING(8)", {"x"}, 0, 1);
    const std::string text = doc.Encode();
    // Empty elements are written with a start and an end tag, not in the short form, so the
    // expected text spells out both.
    EXPECT_NE(text.find(R"(<variable name="p"><type><pointer><baseType><USINT></USINT></baseType></pointer>)"
                        R"(</type><documentation>)"),
              std::string::npos)
        << text;
    // The second piece needs the ~ delimiter because STRING(8)" contains the two characters that
    // would end a plain raw string. The quotes added around x appear in the attribute as &#39;.
    EXPECT_NE(text.find(R"(<variable name="a"><type><array><dimension lower="0" upper="1"></dimension>)"
                        R"~(<baseType><derived name="STRING(8)"></derived></baseType></array></type>)~"
                        R"(<initialValue><arrayValue><value><simpleValue value="&#39;x&#39;"></simpleValue>)"
                        R"(</value></arrayValue></initialValue>)"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace kodrun::plcopen

// Preparing declared variables (array bounds, library namespace) and program declaration files.
#include <gtest/gtest.h>

#include <yaml-cpp/yaml.h>

#include "declaration_fixture.hpp"
#include "stcode/declaration_file.hpp"
#include "stcode/st_code.hpp"
#include "temp_folder.hpp"

namespace kodrun::stcode {
namespace {

using catalogue::test_support::TempFolder;

// Gives each variable a Type object of its own. PrepareVariable rewrites through that pointer, so
// variables sharing one Type would see each other's changes.
Vars Typed(const std::string& name, const std::string& base_type) {
    Vars v;
    v.Name = name;
    v.Type = std::make_shared<Type>();
    v.Type->BaseType = base_type;
    return v;
}

// Each row holds the type as written, the base type expected afterwards and the expected element
// count; nullopt means no Array may be set. Both bounds are inclusive, so the size is upper -
// lower + 1: -2..2 gives 2 - (-2) + 1 = 5, and 5..5 gives 1. The third row also shows that spaces
// around the brackets, the bounds and OF are tolerated.
TEST(PrepareVariable, RewritesArraysAndNamespace) {
    struct Case {
        std::string base_type;
        std::string prepared;
        std::optional<int64_t> size;
    };
    const Case cases[] = {
        {"ARRAY[0..9] OF INT", "INT", 10},
        {"ARRAY[1..8] OF $LibraryNamespace.ST_Value", "NorvikLib.ST_Value", 8},
        {"ARRAY [ -2 .. 2 ]  OF  REAL", "REAL", 5},
        {"ARRAY[5..5] OF BOOL", "BOOL", 1},
        {"$LibraryNamespace.FB_Pump", "NorvikLib.FB_Pump", std::nullopt},
        // Only the first placeholder is replaced.
        {"$LibraryNamespace.$LibraryNamespace", "NorvikLib.$LibraryNamespace", std::nullopt},
        {"INT", "INT", std::nullopt},
        // The test is case-sensitive, as the types are written.
        {"array[0..1] of INT", "array[0..1] of INT", std::nullopt},
    };
    for (const Case& c : cases) {
        Vars v = Typed("v", c.base_type);
        ASSERT_TRUE(PrepareVariable(v, "NorvikLib")) << c.base_type;
        EXPECT_EQ(*v.Type->BaseType, c.prepared) << c.base_type;
        // Lifting the size into an optional lets one comparison catch both a wrong size and an
        // Array that is present or absent when it should not be.
        EXPECT_EQ(v.Type->Array ? std::optional(v.Type->Array->Size) : std::nullopt, c.size) << c.base_type;
    }
    // A variable that was given no type has nothing to prepare and counts as success, not as an
    // error.
    Vars untyped;
    EXPECT_TRUE(PrepareVariable(untyped, "NorvikLib"));
}

// The whole error text is compared, so a change of wording in PrepareVariable has to be repeated
// here. Each message quotes the type as written and the variable name. Neither a second dimension
// nor a nested array is flattened: the first fails while its numbers are read, the second because
// its element type is itself an array.
TEST(PrepareVariable, RejectsMalformedArraysNamingTheVariable) {
    const std::pair<std::string, std::string> cases[] = {
        {"ARRAY[8] OF INT",
         "array type 'ARRAY[8] OF INT' of variable 'tValues' needs a lower and an upper bound"},
        {"ARRAY[LOW..HIGH] OF INT",
         "array type 'ARRAY[LOW..HIGH] OF INT' of variable 'tValues' has malformed bounds: no numbers found"},
        {"ARRAY[0..9, 0..3] OF INT",
         "array type 'ARRAY[0..9, 0..3] OF INT' of variable 'tValues' has malformed bounds: cannot read '9,' "
         "as a "
         "number"},
        {"ARRAY[9..0] OF INT",
         "array type 'ARRAY[9..0] OF INT' of variable 'tValues' has an upper bound below its lower bound"},
        {"ARRAY[0..9]",
         "array type 'ARRAY[0..9]' of variable 'tValues' has no plain element type after 'OF'"},
        {"ARRAY[0..1] OF ARRAY[0..1] OF INT",
         "array type 'ARRAY[0..1] OF ARRAY[0..1] OF INT' of variable 'tValues' has no plain element type "
         "after "
         "'OF'"},
    };
    for (const auto& [base_type, error] : cases) {
        Vars v = Typed("tValues", base_type);
        auto prepared = PrepareVariable(v, "NorvikLib");
        ASSERT_FALSE(prepared) << base_type;
        EXPECT_EQ(prepared.error().text, error);
        // Holds only if the bounds and the element type are checked before anything is written
        // back to the Type.
        EXPECT_EQ(*v.Type->BaseType, base_type) << "a rejected type stays as it was";
    }
}

// The temporaries handed out by GetAllTempVars still point at the Type objects of the cached
// declaration, so the first call rewrites the cache itself. The second call finds no placeholder
// left, which is why OtherLib appears nowhere and NorvikLib stays.
TEST(STCode, AddDeclarationsRewritesTheSharedTypeOnce) {
    Declaration cached = DecodeDeclaration(YAML::Load(test::kBoilerDeclaration));
    STCode code;
    ASSERT_TRUE(code.AddDeclarations("NorvikLib", cached.GetAllTempVars("Area:Boiler", "CODESYS")));
    ASSERT_TRUE(code.AddDeclarations("OtherLib", cached.GetAllTempVars("Area:Boiler2", "CODESYS")));
    // Each call contributes three temporaries, so indexes 1 and 4 are the same declared variable
    // seen through two objects. Their prefixes differ although their Type is shared.
    ASSERT_EQ(code.Declaration.size(), 6u);
    const Vars& first = code.Declaration[1];
    const Vars& second = code.Declaration[4];
    EXPECT_EQ(first.Prefix, "vl_Area_Boiler_tCodesys");
    EXPECT_EQ(second.Prefix, "vl_Area_Boiler2_tCodesys");
    // The cached declaration keeps the prepared form; preparing it again changes nothing.
    EXPECT_EQ(*cached.TempVars[1].Type->BaseType, "NorvikLib.ST_Value");
    EXPECT_EQ(*second.Type->BaseType, "NorvikLib.ST_Value");
    // The size from the first pass survives the second, in which the base type no longer reads as
    // an array.
    EXPECT_EQ(second.Type->Array->Size, 8);
    // An array the file gives beside a plain type stays as it is.
    EXPECT_EQ(*code.Declaration[2].Type->BaseType, "WORD");
    EXPECT_EQ(code.Declaration[2].Type->Array->Size, 2);

    code.AddDeclaration(Typed("extra", "INT"));
    EXPECT_EQ(code.Declaration.back().Name, "extra");
}

// Variables are added one by one without rollback: a stays, b fails with a single bound, and c is
// not reached although it is valid.
TEST(STCode, AddDeclarationsStopsAtTheFirstError) {
    STCode code;
    auto added =
        code.AddDeclarations("Lib", {Typed("a", "INT"), Typed("b", "ARRAY[1] OF INT"), Typed("c", "INT")});
    ASSERT_FALSE(added);
    ASSERT_EQ(code.Declaration.size(), 1u);
    EXPECT_EQ(code.Declaration[0].Name, "a");
}

// The file is looked up in the Template folder under the program name plus .yaml. Four stages
// share one folder: no file, a good file, a file with one bad temporary, and text that is not
// YAML.
TEST(STCode, AddDeclarationFromFile) {
    TempFolder folder;
    Data data;
    data.Template = folder.Path().string();
    data.ProgramName = "NorvikInit";
    data.Namespace = "NorvikLib_1_0_0";

    STCode none;
    EXPECT_TRUE(none.AddDeclarationFromFile(data)) << "a missing file is no error";
    EXPECT_TRUE(none.Declaration.empty());

    folder.Write("NorvikInit.yaml", R"(
general: {nonPersistent: true}
inputs:
  - {name: notDeclared, type: {baseType: INT}}
temps:
  - {name: tInit, type: {baseType: "ARRAY[0..3] OF $LibraryNamespace.ST_Init"}}
locals:
  - {name: lFirst, type: {baseType: BOOL}}
)");
    STCode init;
    ASSERT_TRUE(init.AddDeclarationFromFile(data));
    EXPECT_TRUE(init.NonPersistent);
    // Temporaries come first, then locals; the declared input is left out.
    ASSERT_EQ(init.Declaration.size(), 2u);
    EXPECT_EQ(init.Declaration[0].Name, "tInit");
    EXPECT_EQ(*init.Declaration[0].Type->BaseType, "NorvikLib_1_0_0.ST_Init");
    EXPECT_EQ(init.Declaration[0].Type->Array->Size, 4);
    EXPECT_EQ(init.Declaration[1].Name, "lFirst");

    // A bad temporary does not keep the locals out; the error is still handed back.
    folder.Write("NorvikInit.yaml", R"(
temps:
  - {name: tBad, type: {baseType: "ARRAY[3] OF INT"}}
locals:
  - {name: lFirst, type: {baseType: BOOL}}
)");
    // Declarations accumulate in an STCode, so each stage starts with a new one to keep its counts
    // independent.
    STCode partly;
    auto added = partly.AddDeclarationFromFile(data);
    ASSERT_FALSE(added);
    EXPECT_NE(added.error().text.find("'tBad'"), std::string::npos);
    ASSERT_EQ(partly.Declaration.size(), 1u);
    EXPECT_EQ(partly.Declaration[0].Name, "lFirst");

    folder.Write("NorvikInit.yaml", "temps: [unclosed");
    STCode broken;
    auto parse = broken.AddDeclarationFromFile(data);
    ASSERT_FALSE(parse);
    // Only a fragment is matched because the message contains the path of the temporary folder,
    // whose name is random.
    EXPECT_NE(parse.error().text.find("' in file '"), std::string::npos);
    EXPECT_TRUE(broken.Declaration.empty());
}

}  // namespace
}  // namespace kodrun::stcode

// The ST code builder: object order, declaration cache, declared temporaries and the failures of a
// generation.
#include <gtest/gtest.h>

#include "builder_fixture.hpp"

namespace kodrun::stcode {
namespace {

using test::MakeObject;

// Of the three temporaries only two apply to the fixture's CODESYS platform, since tTwincat is
// limited to TWINCAT. The array type carries the namespace placeholder that generation has to
// replace.
const std::string kTwoTemps = R"(
general: {name: Pump}
temps:
  - {name: tRun, type: {baseType: BOOL}}
  - {name: tValues, type: {baseType: "ARRAY[0..9] OF $LibraryNamespace.ST_Value"}, platforms: [CODESYS]}
  - {name: tTwincat, type: {baseType: INT}, platforms: [TWINCAT]}
)";
const std::string kOneTemp = "general: {name: Boiler}\ntemps:\n  - {name: tHeat, type: {baseType: REAL}}\n";
// Stored as Pump 2.0.0, which shows that version and file name select a declaration, and that an
// object may bring no temporaries at all.
const std::string kNoTemps = "general: {name: Boiler}\n";

// The test framework creates a new instance for each test, so folder, recorder and declarations
// start fresh. Inheriting the fixture lets the tests call its helpers without a qualifier.
class BuilderTest : public ::testing::Test, protected test::BuilderFixture {
  protected:
    void SetUp() override {
        Declare("1.0.0", "Pump", kTwoTemps);
        Declare("1.0.0", "Boiler", kOneTemp);
        Declare("2.0.0", "Pump", kNoTemps);
    }
};

// Prefixes are compared as text, not by their number: A:P10 comes before A:P2 because '1' sorts
// before '2'. The input order is mixed so that an unsorted result would fail.
TEST_F(BuilderTest, HandsTheObjectsSortedByTypeThenPrefix) {
    Builder builder(Root(), progress);
    const auto path = Template("program.tmpl", "{{range .ObjectData.Objects}}{{.Name}} {{.Prefix}};{{end}}");
    auto code = builder.Generate(Program({MakeObject("Pump", "A:P2"), MakeObject("Boiler", "B:K1"),
                                          MakeObject("Pump", "A:P1"), MakeObject("Pump", "A:P10")},
                                         path),
                                 "PROGRAM");
    ASSERT_TRUE(code) << code.error().text;
    EXPECT_EQ(code->Code, "Boiler B:K1;Pump A:P1;Pump A:P10;Pump A:P2;");
    EXPECT_EQ(code->Name, "Heating");
    EXPECT_EQ(code->Type, "PROGRAM");
    EXPECT_FALSE(code->NonPersistent);
}

// The four objects form three pairs of type and version: Pump 1.0.0 twice, Pump 2.0.0 and Boiler
// 1.0.0, hence three reads.
TEST_F(BuilderTest, ReadsEachDeclarationOncePerTypeAndVersion) {
    Builder builder(Root(), progress);
    const auto path = Template("program.tmpl", "{{len .ObjectData.Objects}}");
    const std::vector<Object> objects{MakeObject("Pump", "A:P1"), MakeObject("Pump", "A:P2"),
                                      MakeObject("Pump", "A:P3", "2.0.0"), MakeObject("Boiler", "B:K1")};
    ASSERT_TRUE(builder.Generate(Program(objects, path), "PROGRAM"));
    EXPECT_EQ(DeclarationReads(), 3u);
    // Later programs of the same builder use the cache.
    ASSERT_TRUE(builder.Generate(Program(objects, path), "PROGRAM"));
    EXPECT_EQ(DeclarationReads(), 3u);
    // The lookup needs both type and version to match. A pair that was not loaded gives null, not
    // an error.
    ASSERT_NE(builder.GetDeclaration("Pump", "2.0.0"), nullptr);
    EXPECT_EQ(builder.GetDeclaration("Pump", "3.0.0"), nullptr);
    EXPECT_EQ(builder.GetDeclaration("Valve", "1.0.0"), nullptr);
}

TEST_F(BuilderTest, DeclaresTheTemporariesOfThePlatformUnderTheObjectPrefix) {
    Builder builder(Root(), progress);
    // An empty template is valid; this test looks only at the declarations, which do not depend on
    // the template text.
    const auto path = Template("program.tmpl", "");
    auto code = builder.Generate(Program({MakeObject("Pump", "Area:Sub:P1"), MakeObject("Boiler", "Area:K1"),
                                          MakeObject("Pump", "Area:P3", "2.0.0")},
                                         path),
                                 "PROGRAM");
    ASSERT_TRUE(code) << code.error().text;
    std::vector<std::string> declared;
    // Each variable becomes one line of prefix, name and type, with the array size in brackets.
    // ARRAY[0..9] turns into size 10, as both bounds count, and the base type keeps only the
    // element type with the object's namespace filled in.
    for (const Vars& v : code->Declaration) {
        declared.push_back(v.Prefix + " " + v.Name + " " + *v.Type->BaseType +
                           (v.Type->Array ? "[" + std::to_string(v.Type->Array->Size) + "]" : ""));
    }
    // The boiler's single temporary takes the object's temp prefix; the pump's two add their own names,
    // so no name is declared twice in the program.
    EXPECT_EQ(declared, (std::vector<std::string>{"vl_Area_K1 tHeat REAL", "vl_Area_Sub_P1_tRun tRun BOOL",
                                                  "vl_Area_Sub_P1_tValues tValues NorvikLib.ST_Value[10]"}));
    EXPECT_TRUE(progress.OfKind("warning").empty());
}

TEST_F(BuilderTest, TheFirstFailureEndsTheGeneration) {
    // A single number gives no lower and upper bound, so the array type cannot be split into a
    // size and an element type.
    Declare("1.0.0", "Broken", "temps:\n  - {name: tBad, type: {baseType: 'ARRAY[4] OF INT'}}\n");
    const auto good = Template("program.tmpl", "{{len .ObjectData.Objects}}");
    struct Case {
        std::vector<Object> objects;
        std::string template_path;
        std::string error_part;
    };
    // Only the path is built here; going through Template would create the file.
    const std::string missing_file = (folder.Path() / "templates/missing.tmpl").string();
    const Case cases[] = {
        {{MakeObject("Pump", "A:P1"), MakeObject("Pump", "A:P0", std::nullopt)},
         good,
         "object version missing path: 'A:P0'"},
        {{MakeObject("Valve", "A:V1")}, good, "gen_1.0.0/Valve.yaml: no such file"},
        {{MakeObject("Broken", "A:B1")},
         good,
         "array type 'ARRAY[4] OF INT' of variable 'tBad' needs a lower and an upper bound"},
        {{MakeObject("Pump", "A:P1")}, missing_file, "missing.tmpl: no such file"},
        {{MakeObject("Pump", "A:P1")},
         Template("unclosed.tmpl", "{{range .ObjectData.Objects}}"),
         "unclosed.tmpl:1: unexpected EOF"},
        {{MakeObject("Pump", "A:P1")},
         Template("unknown.tmpl", "{{.ObjectData.NoSuchField}}"),
         "can't evaluate field NoSuchField in type Data"},
    };
    for (const Case& c : cases) {
        // A new builder for each case keeps declarations cached by one case from hiding a failure
        // in the next.
        Builder builder(Root(), progress);
        auto code = builder.Generate(Program(c.objects, c.template_path), "PROGRAM");
        ASSERT_FALSE(code) << c.template_path;
        // Only a part is compared because the full message can contain the path of the temporary
        // folder.
        EXPECT_NE(code.error().text.find(c.error_part), std::string::npos) << code.error().text;
    }
}

TEST_F(BuilderTest, GenerateInitUsesTheProgramFilesAndLoadsNoDeclaration) {
    // GenerateInit takes a folder as its template path and finds the .tmpl and .yaml files in it
    // by program name, whereas Generate takes the template file itself.
    const std::string folder_path = (folder.Path() / "templates/codesys").string();
    // The template reports whether Pump 1.0.0 is in the builder's cache. Its declaration file
    // exists and a Pump object is handed in, so "none" shows that neither the call nor the lookup
    // loads it.
    Template(
        "codesys/NorvikInit.tmpl",
        R"({{.ObjectData.ProgramName}} {{len .ObjectData.Objects}} {{if .GetDeclaration "Pump" "1.0.0"}}loaded{{else}}none{{end}})");
    Template("codesys/NorvikInit.yaml",
             "general: {nonPersistent: true}\nlocals:\n  - {name: lInit, type: {baseType: BOOL}}\n");
    Data init = Program({MakeObject("Pump", "A:P1")}, folder_path);
    init.ProgramName = "NorvikInit";

    Builder builder(Root(), progress);
    auto code = builder.GenerateInit(init, "PROGRAM");
    ASSERT_TRUE(code) << code.error().text;
    EXPECT_EQ(code->Code, "NorvikInit 1 none");
    EXPECT_EQ(code->Name, "NorvikInit");
    EXPECT_TRUE(code->NonPersistent);
    ASSERT_EQ(code->Declaration.size(), 1u);
    EXPECT_EQ(code->Declaration[0].Name, "lInit");
    // Reading NorvikInit.yaml does not count here, though its local variable and nonPersistent
    // flag did arrive in the result.
    EXPECT_EQ(DeclarationReads(), 0u);

    // What an earlier program of the same builder loaded is there.
    ASSERT_TRUE(builder.Generate(Program({MakeObject("Pump", "A:P1")}, Template("p.tmpl", "")), "PROGRAM"));
    EXPECT_EQ(builder.GenerateInit(init, "PROGRAM")->Code, "NorvikInit 1 loaded");

    // A broken declaration file leaves the program without its declarations, with a warning.
    Template("codesys/NorvikInit.yaml", "locals: [unclosed");
    // The recorder gathers warnings over the whole test, so the check compares against the count
    // before the call.
    const size_t warnings_before = progress.OfKind("warning").size();
    auto without = builder.GenerateInit(init, "PROGRAM");
    ASSERT_TRUE(without) << without.error().text;
    EXPECT_TRUE(without->Declaration.empty());
    const auto warnings = progress.OfKind("warning");
    ASSERT_EQ(warnings.size(), warnings_before + 1);
    EXPECT_EQ(warnings.back().text, "GenerateProgramSTCode");
    EXPECT_NE(warnings.back().detail.find("NorvikInit.yaml"), std::string::npos);

    // Without its template the program fails.
    init.ProgramName = "Missing";
    // The template is required, unlike the declaration file, whose failure costs only the
    // declarations.
    EXPECT_FALSE(builder.GenerateInit(init, "PROGRAM"));
}

}  // namespace
}  // namespace kodrun::stcode

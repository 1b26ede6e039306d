// The check of a finished document for instances that its programs call but nothing declares.
#include <gtest/gtest.h>

#include "assembler_fixture.hpp"
#include "plcopen/instance_check.hpp"

namespace kodrun::plcopen {
namespace {

using namespace assembler_fixture;

// The expected names stand in source order, as the vectors are compared element by element.
TEST(CalledInstances, StatementCallsOnly) {
    struct Case {
        const char* code;
        std::vector<std::string> calls;
    };
    // Names in argument lists, such as Area.TS, are not reported, nor are keywords before a
    // parenthesis, as in IF (a) or WHILE (x). A blank before the parenthesis, as in b (), still
    // makes a call. In 'e(); $'f();' the $ escapes the quote, so f() still lies inside the string.
    // A comment that is never closed runs to the end of the code.
    const Case cases[] = {
        {"Area.Pump1();\nfb_Area_TS(Data := Area.TS);", {"Area.Pump1", "fb_Area_TS"}},
        // Functions inside expressions, and direct addresses, are no calls of instances.
        {"x := TO_INT(%IW6);\np := ADR(q);\n%QW0 := TO_WORD(r);", {}},
        {"IF NOT a THEN\n    t1(IN := TRUE);\nELSE b (); END_IF;", {"t1", "b"}},
        {"IF (a) THEN RETURN; END_IF;\nWHILE (x) DO k(); END_WHILE;", {"k"}},
        {"CASE m OF 1: g(); 2: h(); END_CASE;", {"g", "h"}},
        {"(* c(); *) // d();\ns := 'e(); $'f();'; w := \"v();\"; u();", {"u"}},
        {"tStart := T#5S; (* unterminated comment", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CalledInstances(c.code), c.calls) << c.code;
}

// The builder comes from the test, which can thus choose the kind and must keep it alive while it
// uses the returned document.
class UndeclaredInstances : public FixedTime {
  protected:
    // One application A1 with the global list "Area" holding Boiler1, and the programs Prog1 and Prog2.
    PLCOpenXML& Build(PLCOpenXMLCodesys& builder, const std::string& code_text) {
        stcode::STCode prog1;
        prog1.Name = "Prog1";
        prog1.Code = code_text;
        // The declaration makes tonCounter known inside Prog1 only through the program's own
        // variables, not through a list or a pou.
        stcode::Vars counter;
        counter.Name = "tonCounter";
        counter.Type = std::make_shared<stcode::Type>();
        counter.Type->BaseType = "TON";
        prog1.Declaration.push_back(counter);
        stcode::STCode prog2;
        prog2.Name = "Prog2";
        prog2.Code = "(* nothing *)";
        const dms::DMSObjects objects = MakeObjects({{"A1", "Area:Boiler1", "Boiler"}});
        builder.SetNamespace("NorvikLib_1_0_5");
        builder.AddHeader("", "", "", "", "");
        // The steps are checked with EXPECT_TRUE because ASSERT_TRUE returns without a value,
        // which a function returning a reference cannot do.
        EXPECT_TRUE(builder.AddConfiguration("PLC1"));
        EXPECT_TRUE(builder.AddApplication("A1"));
        EXPECT_TRUE(builder.AddGlobalVars(objects, MakePLC(), "A1"));
        EXPECT_TRUE(builder.AddProgram("A1", objects, {{"A1", {prog1, prog2}}}, MakePLC()));
        EXPECT_TRUE(builder.TerminateResource("A1"));
        return **builder.GetXML();
    }
};

TEST_F(UndeclaredInstances, CallsAreMatchedAgainstTheProgramTheListsAndThePousInEveryKind) {
    const std::string code =
        "tonCounter(IN := TRUE);\n"  // the program's own
        "Area.Boiler1();\n"          // the list's variable
        "AREA.boiler1();\n"          // in any letter case
        "Prog2();\n"                 // a pou
        "Area.Boiler9();\n"          // not in the list
        "fb_Area_Boiler1(Data := Area.Boiler1);\n"
        "fb_Area_Boiler1(Data := Area.Boiler1);\n";  // reported once
    // The expected result is the same for all three kinds. The trace adds the number of the kind
    // to a failure message, which would otherwise not tell which pass failed.
    for (GenerateType kind : {GenerateTypePLC, GenerateTypeApp, GenerateTypeFiles}) {
        SCOPED_TRACE(static_cast<int>(kind));
        PLCOpenXMLCodesys builder(kind, server_);
        std::vector<std::string> found;
        for (const UndeclaredInstance& instance : FindUndeclaredInstances(Build(builder, code))) {
            found.push_back(instance.program + " " + instance.instance);
        }
        // Of the seven calls, four find a declaration. Area.Boiler9 and fb_Area_Boiler1 remain, in
        // the order of their first call, and the repeated call adds no second entry.
        EXPECT_EQ(found, (std::vector<std::string>{"Prog1 Area.Boiler9", "Prog1 fb_Area_Boiler1"}));
    }
}

TEST_F(UndeclaredInstances, EachIsAWarningNamingProgramInstanceAndDocument) {
    PLCOpenXMLCodesys builder(GenerateTypePLC, server_);
    PLCOpenXML& document = Build(builder, "Area.Boiler1();\nfb_Missing();\n");
    WarnOfUndeclaredInstances(document, "PLCOpenXMLImportPLC", server_);
    const auto warnings = server_.OfKind("warning");
    // Area.Boiler1 is declared, so only fb_Missing may warn. The size is asserted because the next
    // lines read the first element.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, "GeneratePLCOpenXML");
    EXPECT_EQ(warnings[0].detail,
              "program 'Prog1' calls 'fb_Missing', which is not declared (document 'PLCOpenXMLImportPLC')");
}

}  // namespace
}  // namespace kodrun::plcopen

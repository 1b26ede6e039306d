// The reading of generated Structured Text the rules build on.
#include <gtest/gtest.h>

#include "projectcheck/st_scan.hpp"

namespace kodrun::projectcheck {
namespace {

TEST(CalledInstances, StatementCallsOnly) {
    struct Case {
        const char* code;
        std::vector<std::string> calls;
    };
    // Keywords followed by a parenthesis, as in IF (a) and WHILE (x), must not pass for calls,
    // while b () with a space is one. In the string row $' is an escaped quote, so f() is still
    // inside the string. An unterminated comment runs to the end of the text.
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

TEST(Statements, CallsNameTheirParametersAndNestedStatementsAreNotTopLevel) {
    // The commas inside LIMIT(0, M.e, 9) must not split the parameter list, and => binds a
    // parameter just as := does. The IF itself gives no statement, only the assignment inside it,
    // which makes four in all.
    const std::vector<Statement> statements = Statements(
        "fb_M(xEnable := TRUE, rPower := M.rPower, q => out, rEnergy := LIMIT(0, M.e, 9));\n"
        "a.b := c + TO_INT(d);\n"
        "IF x THEN\n  a.b := c + TO_INT(d);\nEND_IF;\n"
        "a.b := c+TO_INT( d );");
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[0].kind, Statement::Kind::Call);
    EXPECT_EQ(statements[0].bound, (std::vector<std::string>{"xEnable", "rPower", "q", "rEnergy"}));
    EXPECT_EQ(statements[1].kind, Statement::Kind::Assignment);
    EXPECT_EQ(statements[1].target, "a.b");
    EXPECT_TRUE(statements[1].top_level);
    // The nested assignment is listed but marked, which lets a rule such as the duplicate check
    // leave it out.
    EXPECT_FALSE(statements[2].top_level);
    // Spacing does not make two statements differ.
    EXPECT_EQ(statements[3].text, statements[1].text);
    EXPECT_TRUE(statements[3].top_level);
}

TEST(AddressUses, AnAddressIsWrittenOnlyAsTheTargetOfAnAssignment) {
    // Nesting does not matter here: the write inside the IF counts. Addresses inside a comment or
    // a string do not, which leaves four uses.
    const std::vector<AddressUse> uses = AddressUses(
        "x := %IX0.1 AND %ix0.2;\n%QW2 := TO_WORD(y);\nIF a THEN %QX1.0 := TRUE; END_IF;\n"
        "(* %QX9.9 := 1; *) s := '%QX8.0';");
    // Listed in source order and spelled as written, so %ix0.2 keeps its lower case.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"%IX0.1", false}, {"%ix0.2", false}, {"%QW2", true}, {"%QX1.0", true}};
    // The loop below indexes both lists by the same number, so their lengths must agree first.
    ASSERT_EQ(uses.size(), expected.size());
    for (size_t i = 0; i < uses.size(); ++i) {
        EXPECT_EQ(uses[i].address, expected[i].first);
        EXPECT_EQ(uses[i].written, expected[i].second) << uses[i].address;
    }
}

}  // namespace
}  // namespace kodrun::projectcheck

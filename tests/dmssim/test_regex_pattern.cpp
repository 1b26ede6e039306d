// Query patterns: leading negative look-aheads on RE2, anything else RE2 lacks on std::regex.
#include <gtest/gtest.h>

#include "kodrunx-dms-sim/regex_pattern.hpp"

namespace kodrun::dmssim {
namespace {

TEST(RegexPattern, MatchesLikeAnECMAScriptSearch) {
    const char* objects = R"(^(?!(BMO|System))[\s\S]*(:OBJECT|:Vers_))";
    const char* programs = R"(^(?!(BMO|System))[\s\S]*:Program)";
    const struct {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {objects, "PLC1:Heating:Pump1:OBJECT", true},
        {objects, "PLC1:Heating:Pump1:Vers_", true},
        {objects, "PLC1:Heating:Pump1:Program", false},
        {objects, "BMO:Templates:Pump:OBJECT", false},
        {objects, "System:Objects:OBJECT", false},
        {objects, "PLC1:BMO:Pump:OBJECT", true},  // only the first element is excluded
        {objects, "BMOX:Pump:OBJECT", false},     // the look-ahead has no word boundary
        {objects, "PLC1:Heating:Pu\nmp:OBJECT", true},
        {"^.*:OBJECT", "PLC1:Heating:Pu\nmp:OBJECT", false},  // "." stops at a line break
        {programs, "PLC1:Heating:Pump1:Program", true},
        {programs, "BMO:Templates:Pump:Program", false},
        {"^(?!A)(?!B)x", "x1", true},
        {"^(?!A)(?!B)x", "Cx", false},  // the rest stays anchored
        {"^(?!A)(?!B)x", "Bx", false},
        {"^(?!A)x|y", "Ax", false},  // the look-ahead belongs to the first alternative only
        {"^(?!A)x|y", "Ay", true},
        {"^(?![(])a", "(a", false},         // a parenthesis inside a class
        {"^(?!\\))a", ")a", false},         // an escaped parenthesis
        {"Vers_", "PLC1:A:B:Vers_", true},  // unanchored: found anywhere
        {"^Vers_", "PLC1:A:B:Vers_", false},
        {"Pump(?!1)", "P:Pump1", false},  // look-ahead elsewhere: std::regex
        {"Pump(?!1)", "P:Pump2", true},
        {"(a)\\1", "xaa", true},  // back reference: std::regex
    };
    for (const auto& c : cases) {
        auto pattern = RegexPattern::Compile(c.pattern);
        ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error().text;
        EXPECT_EQ(pattern->Matches(c.text), c.matches) << c.pattern << " on " << c.text;
    }
}

TEST(RegexPattern, AnInvalidPatternIsAnErrorNamingIt) {
    for (const char* text : {"(", "^(?!(BMO", "[a"}) {
        auto pattern = RegexPattern::Compile(text);
        ASSERT_FALSE(pattern) << text;
        EXPECT_EQ(pattern.error().text.rfind("invalid regular expression '" + std::string(text) + "': ", 0),
                  0u)
            << pattern.error().text;
    }
}

}  // namespace
}  // namespace kodrun::dmssim

// Names that reach Structured Text: what CODESYS takes as an identifier, and why anything else is refused.
#include <gtest/gtest.h>

#include "common/iec_identifier.hpp"

namespace kodrun {
namespace {

TEST(IecIdentifier, AcceptsPlainNamesAndSaysWhyOthersAreRefused) {
    for (const char* name : {"Pump1", "TS_Heating", "_Area", "a", "Sub_Boiler_2", "Heating", "Normal", "IFx",
                             "TO_Pump", "Pump_TO_Valve", "INT_TO"}) {
        EXPECT_EQ(IecIdentifierRefusal(name), "") << name;
    }
    const std::string too_long(kMaxIecIdentifierLength + 1, 'a');
    struct Case {
        std::string name;
        std::string why;
    };
    const Case cases[] = {
        {"", "it must not be empty"},
        {"Pump 1", "it may hold only letters, digits and '_'"},
        {"Pump*)", "it may hold only letters, digits and '_'"},
        {"Pümpe", "it may hold only letters, digits and '_'"},
        {"1Pump", "it must not start with a digit"},
        {"Pump__1", "it must not hold two '_' in a row"},
        {"__Pump", "it must not hold two '_' in a row"},
        {"Pump_", "it must not end with '_'"},
        {too_long, "it is 256 characters long, at most 255 are taken"},
        {"END_PROGRAM", "it is a keyword of Structured Text"},
        {"var_global", "it is a keyword of Structured Text"},
        {"Time", "it is a keyword of Structured Text"},
        {"TO_INT", "it is a keyword of Structured Text"},
        {"REAL_TO_INT", "it is a keyword of Structured Text"},
        {"DATE_AND_TIME_TO_TIME_OF_DAY", "it is a keyword of Structured Text"},
    };
    for (const Case& c : cases) EXPECT_EQ(IecIdentifierRefusal(c.name), c.why) << c.name;
    EXPECT_TRUE(IsIecIdentifier(std::string(kMaxIecIdentifierLength, 'a')));
}

TEST(IecIdentifier, TheErrorNamesWhatAndAShortPrintableFormOfTheName) {
    EXPECT_TRUE(CheckIecIdentifier("Normal", "program"));
    const auto refused = CheckIecIdentifier("Normal *)\n", "program");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::InvalidInput);
    EXPECT_EQ(refused.error().text,
              "program 'Normal *)\\x0a' is not an IEC identifier: it may hold only letters, digits and '_'");
    const auto long_name = CheckIecIdentifier(std::string(10000, 'a'), "group");
    ASSERT_FALSE(long_name);
    EXPECT_EQ(long_name.error().text,
              "group '" + std::string(80, 'a') +
                  "...' is not an IEC identifier: it is 10000 characters long, at most "
                  "255 are taken");
}

}  // namespace
}  // namespace kodrun

// Initial values against their declared elementary type, as a PLC compiler reads them.
#include <gtest/gtest.h>

#include "projectcheck/literal_check.hpp"

namespace kodrun::projectcheck {
namespace {

// Each row pairs a type name with texts that must be accepted and texts that must be refused. The
// SINT row sits on both edges of its range: -128 and 127 pass, 128 and -129 do not. Based numbers
// are checked by value as well as by digit, so 16#FF fits BYTE and 16#100 does not, while 8#8
// fails because 8 is no octal digit.
TEST(IsLiteralOf, ValuesByType) {
    struct Case {
        const char* type;
        std::vector<const char*> valid;
        std::vector<const char*> invalid;
    };
    const Case cases[] = {
        {"BOOL", {"TRUE", "false", "0", "1", "BOOL#TRUE"}, {"2", "yes", "", "<nil>"}},
        {"SINT", {"-128", "127", "SINT#5"}, {"128", "-129", "1.5"}},
        {"INT", {"-32768", "32767", "1_000", "16#7FFF"}, {"32768", "1.5", "1__0", "_1", "abc"}},
        {"DINT", {"-2147483648", "2147483647"}, {"2147483648"}},
        {"LINT", {"-9223372036854775808", "9223372036854775807"}, {"9223372036854775808"}},
        {"USINT", {"0", "255"}, {"256", "-1"}},
        {"UINT", {"0", "65535", "2#1010", "8#17"}, {"-5", "65536", "8#8", "-16#1"}},
        {"UDINT", {"4294967295"}, {"4294967296"}},
        {"ULINT", {"18446744073709551615"}, {"18446744073709551616", "99999999999999999999999"}},
        {"BYTE", {"16#FF", "255"}, {"16#100"}},
        {"WORD", {"65535"}, {"65536"}},
        {"DWORD", {"16#FFFFFFFF"}, {"16#1_0000_0000"}},
        {"LWORD", {"16#FFFF_FFFF_FFFF_FFFF"}, {"-1"}},
        // An integral value may stay an integer; an exponent needs a decimal point.
        {"REAL",
         {"100", "100.0", "-1.5", "1.0E6", "1.0e-5", "REAL#2.5"},
         {"1e+06", "1e-05", "abc", "NaN", "inf", "-inf", "1.", ".5", "<nil>", ""}},
        {"LREAL", {"0.001", "1_000.5"}, {"1e6"}},
        {"TIME", {"T#5S", "t#1h2m3s", "TIME#20ms", "T#-1.5s", "T#1d_2h"}, {"5s", "T#", "T#5", "T#5x"}},
        {"DATE", {"D#2024-07-12", "DATE#1999-12-31"}, {"D#2024-13-01", "2024-07-12"}},
        {"TOD", {"TOD#10:09:54", "TIME_OF_DAY#23:59:59.5"}, {"TOD#24:00:00"}},
        {"DT", {"DT#2024-07-12-10:09:54"}, {"DT#2024-07-12 10:09:54"}},
        {"STRING", {"''", "'abc'", "'it$'s'", "'$$5'", "'$N$0A'"}, {"abc", "'a'b'", "'a$'", "'$Z'", "\"x\""}},
        {"STRING(20)", {"'x'"}, {"x"}},
        {"WSTRING", {"\"abc\"", "\"$\"q$\"\""}, {"'abc'"}},
    };
    for (const Case& c : cases) {
        // The result is compared with true, and below with false, rather than tested as a
        // condition: the check can also answer std::nullopt, and a row whose type name went
        // unrecognised must fail instead of counting as refused.
        for (const char* text : c.valid) EXPECT_EQ(IsLiteralOf(c.type, text), true) << c.type << " " << text;
        for (const char* text : c.invalid)
            EXPECT_EQ(IsLiteralOf(c.type, text), false) << c.type << " " << text;
    }
}

// An unknown type gives std::nullopt, a third answer that lets a caller tell "cannot judge" from
// "wrong value".
TEST(IsLiteralOf, TypesItDoesNotKnowAreLeftAlone) {
    for (const char* type : {"FB_Pump", "E_FailSafe", "ANY", ""})
        EXPECT_EQ(IsLiteralOf(type, "x"), std::nullopt);
    // Type names match in any letter case.
    EXPECT_EQ(IsLiteralOf("uint", "7"), true);
}

}  // namespace
}  // namespace kodrun::projectcheck

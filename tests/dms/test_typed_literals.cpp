// Plant values as literals of their declared types: the literal where the value fits, else the reason,
// and the check that turns misfits into warning rows (or a failure in strict mode).
#include <cmath>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "common/progress_recorder.hpp"
#include "dms/initial_value_check.hpp"
#include "dms/typed_literal.hpp"
#include "object_model_fixture.hpp"

namespace kodrun::dms {
namespace {

constexpr const char* kMisfit = "";  // the value does not fit: TypedLiteral gives a reason

struct Case {
    const char* type;
    Any value;
    const char* literal;  // kMisfit for a value that does not fit
};

TEST(TypedLiteral, EachDeclaredTypeTakesOnlyItsLiterals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        // REAL and LREAL: exponent forms with a decimal point, the rest as written today.
        {"real", 1000000.0, "1.0E6"},
        {"real", 0.00001, "1.0E-5"},
        {"lreal", -2.5e-7, "-2.5E-7"},
        {"real", 1.234567e+20, "1.234567E20"},
        {"real", 100.0, "100"},
        {"real", 0.5, "0.5"},
        {"real", 5, "5"},
        {"real", "1.5", "1.5"},
        {"real", "1e6", "1.0E6"},
        {"real", "abc", kMisfit},
        {"real", "", kMisfit},
        {"real", "nan", kMisfit},
        {"real", "inf", kMisfit},
        {"real", nan, kMisfit},
        {"real", inf, kMisfit},
        {"lreal", -inf, kMisfit},
        {"real", 1e39, kMisfit},
        {"lreal", 1e39, "1.0E39"},
        {"real", true, kMisfit},
        // Integers: whole numbers within the type's range.
        {"sint", -128, "-128"},
        {"sint", 127, "127"},
        {"sint", 128, kMisfit},
        {"sint", -129, kMisfit},
        {"usint", 255, "255"},
        {"usint", 256, kMisfit},
        {"int", -32768, "-32768"},
        {"int", 32768, kMisfit},
        {"int", 1.5, kMisfit},
        {"int", 100.0, "100"},
        {"int", 1000000.0, kMisfit},
        {"uint", -5, kMisfit},
        {"uint", 65535, "65535"},
        {"dint", -2147483648LL, "-2147483648"},
        {"dint", 2147483648LL, kMisfit},
        {"udint", 4294967295ULL, "4294967295"},
        {"udint", 4294967296ULL, kMisfit},
        {"lint", std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        {"lint", std::numeric_limits<uint64_t>::max(), kMisfit},
        {"ulint", std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
        {"ulint", -1, kMisfit},
        {"byte", 255, "255"},
        {"byte", "16#FF", "16#FF"},
        {"byte", "16#100", kMisfit},
        {"word", 65536, kMisfit},
        {"dword", "2#1010", "2#1010"},
        {"lword", 0, "0"},
        {"int", "42", "42"},
        {"int", "-7", "-7"},
        {"int", "4x", kMisfit},
        {"int", "", kMisfit},
        {"int", true, kMisfit},
        {"int", nan, kMisfit},
        // BOOL: the boolean literals, kept as written.
        {"bool", true, "true"},
        {"bool", false, "false"},
        {"bool", "TRUE", "TRUE"},
        {"bool", 1, "1"},
        {"bool", 2, kMisfit},
        {"bool", "yes", kMisfit},
        // Durations and calendar types.
        {"time", "T#5s", "T#5s"},
        {"time", "TIME#1h30m", "TIME#1h30m"},
        {"time", "t#1.5d_2ms", "t#1.5d_2ms"},
        {"time", 250, "T#250ms"},
        {"time", "5s", kMisfit},
        {"time", "T#5x", kMisfit},
        {"date", "2024-02-29", "D#2024-02-29"},
        {"date", "D#2024-05-01", "D#2024-05-01"},
        {"date", "2023-02-29", kMisfit},
        {"tod", "12:30", "TOD#12:30:00"},
        {"tod", "TOD#12:30:15.5", "TOD#12:30:15.5"},
        {"tod", "25:00", kMisfit},
        {"dt", "2024-05-01T12:30:00", "DT#2024-05-01-12:30:00"},
        {"dt", "DT#2024-05-01-12:30:00", "DT#2024-05-01-12:30:00"},
        {"dt", "yesterday", kMisfit},
        // Strings: quoted, with nothing that could end the literal.
        {"string", "abc", "'abc'"},
        {"string", "it's; $N", "'it$'s; $$N'"},
        {"string", "a\nb\tc\r\x01", "'a$Nb$Tc$R$01'"},
        {"string", "", "''"},
        {"string", 5, "'5'"},
        {"string(3)", "abcd", kMisfit},
        {"string(3)", "abc", "'abc'"},
        {"wstring", "say \"hi\" it's", "\"say $\"hi$\" it's\""},
        // Other types are the library's: the value as it is.
        {"e_mode", "E_Mode.Auto", "E_Mode.Auto"},
        {"st_setup", 3, "3"},
        // Nothing is a literal of any type: no value, a list, an object.
        {"int", nullptr, kMisfit},
        {"string", nullptr, kMisfit},
        {"e_mode", nullptr, kMisfit},
        {"int", Any::array({1, 2}), kMisfit},
        {"string", Any::object({{"a", 1}}), kMisfit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value.dump());
        const Result<std::string> literal = TypedLiteral(c.value, c.type);
        if (*c.literal == '\0') {
            ASSERT_FALSE(literal) << *literal;
            EXPECT_FALSE(literal.error().text.empty());
        } else {
            ASSERT_TRUE(literal) << literal.error().text;
            EXPECT_EQ(*literal, c.literal);
        }
    }
}

TEST(TypedLiteral, ReasonsNameValueAndType) {
    EXPECT_EQ(TypedLiteral(Any(-5), "uint").error().text, "-5 is out of the range of UINT (0..65535)");
    EXPECT_EQ(TypedLiteral(Any("abc"), "REAL").error().text, "'abc' is no REAL literal");
    EXPECT_EQ(TypedLiteral(Any(1.5), "int").error().text, "1.5 is no whole number");
    EXPECT_EQ(TypedLiteral(Any(nullptr), "int").error().text, "no value");
}

// No text ends a STRING literal early: after the opening quote every quote is escaped.
TEST(TypedLiteral, NoTextEndsAStringLiteral) {
    for (const char* text : {"'", "''", "$'", "'; x := 1; (*", "$", "a$'", "'$"}) {
        SCOPED_TRACE(text);
        const std::string literal = QuotedStringLiteral(text, false);
        ASSERT_GE(literal.size(), 2u);
        const std::string inner = literal.substr(1, literal.size() - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] == '$') {
                ++i;  // the escaped character
                continue;
            }
            EXPECT_NE(inner[i], '\'') << literal;
        }
    }
}

class InitialValueCheck : public ::testing::Test {
  protected:
    void SetUp() override { objects.Append(fixture::Object("PLC1:Area:Pump1", "Pump 1")); }

    void File(const std::map<std::string, Any>& answers) {
        fixture::FileAll(objects, fixture::AnswersFor("PLC1:Area:Pump1", answers));
    }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> rows;
        for (const auto& entry : progress.OfKind("warning")) {
            EXPECT_EQ(entry.text, kInitialValuesStep);
            rows.push_back(entry.detail);
        }
        return rows;
    }

    DMSObjects objects;
    ProgressRecorder progress;
};

// A misfit is a row naming object, point, type and value, and the member is not written, so the
// variable keeps its declared default; the values that fit are written as before.
TEST_F(InitialValueCheck, MisfitsAreWarningRowsAndKeepTheirDefault) {
    File({{"PLC1:Area:Pump1:Cmd:On", "maybe"},
          {"PLC1:Area:Pump1:Values:Values[0]", 1.0},
          {"PLC1:Area:Pump1:Values:Values[1]", nullptr},
          {"PLC1:Area:Pump1:Values:Values[2]", 3.0},
          {"PLC1:Area:Pump1:Set:Up:Speed", "fast"},
          {"PLC1:Area:Pump1:Label", "it's"}});
    ASSERT_TRUE(CheckInitialValues(objects, progress, false));
    EXPECT_EQ(Warnings(),
              (std::vector<std::string>{
                  "object 'PLC1:Area:Pump1' point 'Cmd:On' (BOOL): 'maybe' is no BOOL literal; the "
                  "variable keeps its declared default",
                  "object 'PLC1:Area:Pump1' point 'Values' (INT): element [1]: no value; the "
                  "variable keeps its declared default",
                  "object 'PLC1:Area:Pump1' point 'Set_Up:Speed' (REAL): 'fast' is no REAL "
                  "literal; the variable keeps its declared default",
              }));
    struct Recording {
        std::vector<std::string> members;
        void AddStructValue(const std::string& name, const std::string& text) {
            members.push_back(name + "=" + text);
        }
        void AddStructArrayValue(const std::string& name, const std::vector<std::string>&) {
            members.push_back(name);
        }
    } structure;
    objects.GetObject("PLC1:Area:Pump1")->AddStructureValues(structure);
    EXPECT_EQ(structure.members, (std::vector<std::string>{"Label='it$'s'"}));
}

TEST_F(InitialValueCheck, StrictFailsAfterShowingEveryRow) {
    File({{"PLC1:Area:Pump1:Cmd:On", 7}, {"PLC1:Area:Pump1:Values:Values[0]", 1.5}});
    const Result<void> checked = CheckInitialValues(objects, progress, true);
    ASSERT_FALSE(checked);
    EXPECT_EQ(
        checked.error().text.rfind("2 plant values do not fit the declared type (strict values); first: "
                                   "object 'PLC1:Area:Pump1' point 'Cmd:On' (BOOL): 7 is no BOOL literal",
                                   0),
        0u)
        << checked.error().text;
    EXPECT_EQ(Warnings().size(), 2u);
    // Values that fit leave strict mode nothing to fail on.
    DMSObjects fitting;
    fitting.Append(fixture::Object("PLC1:Area:Pump1", "Pump 1"));
    fixture::FileAll(fitting, fixture::AnswersFor("PLC1:Area:Pump1", {{"PLC1:Area:Pump1:Cmd:On", true}}));
    EXPECT_TRUE(CheckInitialValues(fitting, progress, true));
}

// A constant of a link is assigned in the program body: one that does not fit is dropped from the links.
TEST_F(InitialValueCheck, ConstantsOfLinksThatDoNotFitAreDropped) {
    Parameter fits;
    fits.Name = "Area.Pump1.Mode";
    fits.BaseType = fits.ValueBaseType = "int";
    fits.ParData = "Input";
    fits.Value = "12";
    Parameter too_big = fits;
    too_big.Value = "40000";
    Parameter duration = fits;
    duration.Name = "Area.Pump1.tDelay";
    duration.BaseType = duration.ValueBaseType = "time";
    duration.Value = "500";
    DMSObject& pump = *objects.GetObject("PLC1:Area:Pump1");
    pump.Parameters.emplace().PAR_IN.emplace().Items = {fits, too_big, duration};
    ASSERT_TRUE(CheckInitialValues(objects, progress, false));
    const std::vector<Parameter>& kept = pump.Parameters->PAR_IN->Items;
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].Value, "12");
    EXPECT_EQ(kept[1].Value, "T#500ms");
    EXPECT_EQ(Warnings(),
              (std::vector<std::string>{"object 'PLC1:Area:Pump1' point 'Area.Pump1.Mode' (INT): 40000 "
                                        "is out of the range of INT (-32768..32767); the variable keeps "
                                        "its declared default"}));
}

}  // namespace
}  // namespace kodrun::dms

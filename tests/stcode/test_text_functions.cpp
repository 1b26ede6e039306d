// The text operations the code model is built from.
#include <gtest/gtest.h>

#include "stcode/text_functions.hpp"

namespace kodrun::stcode {
namespace {

TEST(TextFunctions, ReplaceTreatsPatternAsRegexAndReplacementLiterally) {
    EXPECT_EQ(*StringReplaceFirst("a1b22c", "[0-9]+", "#"), "a#b22c");
    EXPECT_EQ(*StringReplaceAll("a1b22c", "[0-9]+", "#"), "a#b#c");
    // Backslashes and group references in the replacement stay as they are.
    EXPECT_EQ(*StringReplaceAll("x.y", R"(\.)", R"(\1\)"), R"(x\1\y)");
    // rfind with position 0 is a prefix test: the message must begin this way, while the rest of
    // it stays open.
    EXPECT_EQ(StringReplaceFirst("x", "(", "y").error().text.rfind("invalid pattern '('", 0), 0u);
}

// CutBetween matches greedily but not across a line break. In "<a>x<b>\n<c>" the first line gives
// "a>x<b" and the second "c", and the pieces are joined to "a>x<bc".
TEST(TextFunctions, TrimAndCut) {
    // Everything up to and including the marker goes, but the space after it stays; without the
    // marker the text is returned unchanged.
    EXPECT_EQ(TrimLeft("ARRAY[0..9] OF INT", "OF"), " INT");
    EXPECT_EQ(TrimLeft("INT", "OF"), "INT");
    // Whitespace inside the text is removed as well, not just at the ends.
    EXPECT_EQ(TrimWhitespace(" a\tb\nc \r"), "abc");
    EXPECT_EQ(*CutBetween("ARRAY[0..9] OF INT", R"(\[)", R"(\])"), "0..9");
    // The widest span of each match.
    EXPECT_EQ(*CutBetween("<a>x<b>\n<c>", "<", ">"), "a>x<bc");
    // No match is an empty string, not an error.
    EXPECT_EQ(*CutBetween("none", R"(\[)", R"(\])"), "");
    // Groups of the left pattern do not shift the span.
    EXPECT_EQ(*CutBetween("k=(v)", "(k)=\\(", "\\)"), "v");
}

TEST(TextFunctions, ContainsOneOf) {
    // An empty pattern list accepts any text.
    EXPECT_TRUE(*ContainsOneOf("anything", {}));
    EXPECT_TRUE(*ContainsOneOf("Area:Pump1", {"^Boiler", "Pump[0-9]"}));
    EXPECT_FALSE(*ContainsOneOf("Area:Valve", {"^Boiler", "Pump[0-9]"}));
    // An invalid pattern is reported as an error, which a caller must keep apart from false.
    EXPECT_FALSE(ContainsOneOf("x", {"["}).has_value());
}

TEST(TextFunctions, ExtractNumbers) {
    // Two dots separate numbers, while a fraction is cut off towards zero: 2.7 gives 2 and -2.7
    // gives -2.
    const std::pair<std::string, std::vector<int64_t>> cases[] = {
        {"0..9", {0, 9}}, {"1..8", {1, 8}}, {"-5..-1", {-5, -1}}, {"2.7 and 3", {2, 3}}, {"-2.7", {-2}},
    };
    for (const auto& [text, numbers] : cases) EXPECT_EQ(*ExtractNumbers(text), numbers) << text;

    EXPECT_EQ(ExtractNumbers("LOW..HIGH").error().text, "no numbers found");
    EXPECT_EQ(ExtractNumbers("0..9, 0..3").error().text, "cannot read '9,' as a number");
    // Twenty digits exceed the int64_t maximum of about 9.2e18.
    EXPECT_EQ(ExtractNumbers("99999999999999999999").error().text,
              "number '99999999999999999999' is out of range");
}

TEST(TextFunctions, IsNumber) {
    EXPECT_TRUE(IsNumber("5"));
    EXPECT_TRUE(IsNumber("-5.0"));
    EXPECT_FALSE(IsNumber(""));
    EXPECT_FALSE(IsNumber("5e3"));
    EXPECT_FALSE(IsNumber("Area.Pump.Out"));
    EXPECT_TRUE(IsNumberValue(dms::Any(12)));
    EXPECT_TRUE(IsNumberValue(dms::Any(-1.5)));
    EXPECT_TRUE(IsNumberValue(dms::Any("7")));
    // A boolean does not count as a number, whereas a string holding one does.
    EXPECT_FALSE(IsNumberValue(dms::Any(true)));
    EXPECT_FALSE(IsNumberValue(dms::Any()));
}

}  // namespace
}  // namespace kodrun::stcode

// The nesting limit shared by every reader of outside JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json_depth.hpp"

namespace kodrun {
namespace {

std::string Nested(int levels, const std::string& inner = "") {
    std::string text;
    for (int i = 0; i < levels; ++i) text += i % 2 ? "[" : "{\"k\":";
    text += inner.empty() ? "1" : inner;
    for (int i = levels - 1; i >= 0; --i) text += i % 2 ? "]" : "}";
    return text;
}

TEST(JsonDepth, CountsBracketsOutsideTextsOnly) {
    struct Case {
        std::string text;
        bool too_deep;
    };
    const std::vector<Case> cases = {
        {Nested(64), false},
        {Nested(65), true},
        {std::string(100000, '['), true},
        // Brackets inside texts, escaped quotes included, do not count.
        {"[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]", false},
        {"{\"a\\\\\":" + Nested(64) + "}", true},
        // Closed levels give room again.
        {Nested(60) + "," + Nested(60), false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(NestsDeeperThan(c.text), c.too_deep) << c.text.substr(0, 60);

    EXPECT_TRUE(CheckJsonNesting(Nested(64), "dms answer"));
    auto deep = CheckJsonNesting(Nested(65), "dms answer", ErrorKind::Remote);
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().text, "dms answer nests deeper than 64 levels");
    EXPECT_EQ(deep.error().kind, ErrorKind::Remote);
}

}  // namespace
}  // namespace kodrun

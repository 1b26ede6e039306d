// Outside text inside a Structured Text comment can neither end it nor open a nested one.
#include <gtest/gtest.h>

#include "stcode/comment_text.hpp"

namespace kodrun::stcode {
namespace {

TEST(CommentText, NoTextOpensOrEndsAComment) {
    struct Case {
        const char* text;
        const char* comment;
    };
    const Case cases[] = {
        {"PLC1", "PLC1"},
        {"Normal *) Heating.Pump2.Mode := 2; (*", "Normal * ) Heating.Pump2.Mode := 2; ( *"},
        {"(*)", "( * )"},
        {"**))", "** ))"},
        {"((**", "(( **"},
        {"a * b (c)", "a * b (c)"},
    };
    for (const Case& c : cases) {
        const std::string comment = CommentText(c.text);
        EXPECT_EQ(comment, c.comment) << c.text;
        EXPECT_EQ(comment.find("*)"), std::string::npos) << c.text;
        EXPECT_EQ(comment.find("(*"), std::string::npos) << c.text;
    }
}

}  // namespace
}  // namespace kodrun::stcode

// A streamed JSON object split into the elements of its top-level list and the rest, the same at every
// place the text is cut into parts.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/json_list_split.hpp"

namespace kodrun::json_fields {
namespace {

struct Outcome {
    std::vector<std::string> elements;
    std::string rest;
    bool split = false;
    bool broken = false;
    bool repeated = false;
    int depth = 0;
    bool operator==(const Outcome&) const = default;
};

Outcome SplitInParts(std::string_view text, size_t part_size) {
    Outcome outcome;
    JsonListSplitter splitter("get",
                              [&](std::string_view element) { outcome.elements.emplace_back(element); });
    for (size_t at = 0; at < text.size(); at += part_size) splitter.Feed(text.substr(at, part_size));
    splitter.Finish();
    outcome.rest = splitter.Rest();
    outcome.split = splitter.Split();
    outcome.broken = splitter.Broken();
    outcome.repeated = splitter.KeyRepeated();
    outcome.depth = splitter.MaxDepth();
    return outcome;
}

TEST(JsonListSplitter, ElementsAndRestAreTheSameWhereverThePartsEnd) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> elements;
        std::string rest;
        bool split;
    };
    const std::vector<Case> cases = {
        {"results of every kind, brackets and commas inside strings",
         R"({"tag":{"t":1}, "get" : [ {"p":"a,]}\"[","v":[1,{"x":2}]} ,null, 5 ,"s"],"set":[1]})",
         {R"({"p":"a,]}\"[","v":[1,{"x":2}]})", "null", "5", R"("s")"},
         R"({"tag":{"t":1}, "get" : [],"set":[1]})",
         true},
        {"an empty list", R"({"get":[ ]})", {}, R"({"get":[]})", true},
        {"the key as a value, a quoted key and a nested list stay",
         R"({"k":"get","\"get\"":[1],"o":{"get":[2]},"g\u0065t":[3]})",
         {},
         R"({"k":"get","\"get\"":[1],"o":{"get":[2]},"g\u0065t":[3]})",
         false},
        {"a backslash before the closing quote",
         R"({"get":[{"p":"a\\"},{"q":"\\\""}]})",
         {R"({"p":"a\\"})", R"({"q":"\\\""})"},
         R"({"get":[]})",
         true},
        {"only the first list is split",
         R"({"get":[1],"get" :[2]})",
         {"1"},
         R"({"get":[],"get" :[2]})",
         true},
        {"the key as a value after the list",
         R"({"get":[1],"k":"get"})",
         {"1"},
         R"({"get":[],"k":"get"})",
         true},
        {"a list that is no list", R"({"get":null,"x":[1]})", {}, R"({"get":null,"x":[1]})", false},
    };
    for (const Case& c : cases) {
        const Outcome whole = SplitInParts(c.text, c.text.size() + 1);
        EXPECT_EQ(whole.elements, c.elements) << c.name;
        EXPECT_EQ(whole.rest, c.rest) << c.name;
        EXPECT_EQ(whole.split, c.split) << c.name;
        EXPECT_FALSE(whole.broken) << c.name;
        EXPECT_EQ(whole.repeated, std::string_view(c.name) == "only the first list is split") << c.name;
        for (size_t part_size = 1; part_size <= 8; ++part_size)
            EXPECT_EQ(SplitInParts(c.text, part_size), whole) << c.name << ", parts of " << part_size;
    }
}

TEST(JsonListSplitter, AListWhoseElementsCannotBeToldApartIsBroken) {
    for (const char* text : {R"({"get":[1,]})", R"({"get":[,1]})", R"({"get":[1,,2]})", R"({"get":[{"a":1})",
                             R"({"get":[{"a":1}}]})", R"({"get":[{"a":"1]})", R"({"get":[)"}) {
        for (size_t part_size : {size_t{1}, size_t{3}, size_t{100}})
            EXPECT_TRUE(SplitInParts(text, part_size).broken) << text << ", parts of " << part_size;
    }
}

TEST(JsonListSplitter, NestingIsCountedOutsideStringsAcrossTheWholeText) {
    const std::string deep =
        R"({"get":[)" + std::string(70, '[') + std::string(70, ']') + R"(,"[[[["],"x":{}})";
    const Outcome outcome = SplitInParts(deep, 5);
    EXPECT_EQ(outcome.depth, 72);
    EXPECT_EQ(outcome.elements.size(), 2u);
    EXPECT_EQ(SplitInParts(R"({"a":"[[{{"})", 1).depth, 1);
}

}  // namespace
}  // namespace kodrun::json_fields

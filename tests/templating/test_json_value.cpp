// JSON data as template values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render.hpp"

namespace kodrun::templating::test {
namespace {

TEST(JsonValue, NumbersKeepTheirKind) {
    auto data = ParseJsonValue(
        R"({"i":9007199254740993,"neg":-5,"u":18446744073709551615,"f":1.0,"e":1e2,"huge":1e400})");
    // 1e400 is beyond a double: nlohmann refuses it.
    EXPECT_FALSE(data);
    data = ParseJsonValue(R"({"i":9007199254740993,"neg":-5,"u":18446744073709551615,"f":1.0,"e":1e2})");
    ASSERT_TRUE(data) << data.error().text;
    EXPECT_EQ(Render(R"({{range $k, $v := .}}{{$k}}={{$v}}:{{printf "%T" $v}} {{end}})", *data),
              "e=100:float64 f=1:float64 i=9007199254740993:int neg=-5:int u=18446744073709551615:uint ");
}

TEST(JsonValue, ObjectsArraysAndNull) {
    auto data = ParseJsonValue(R"({"z":[true,null,"s",{"k":[]}],"a":null})");
    ASSERT_TRUE(data);
    EXPECT_EQ(Render("{{.}}", *data), "map[a:<nil> z:[true <nil> s map[k:[]]]]");
    EXPECT_EQ(data->kind(), Value::Kind::Map);

    // A null document is no data at all, as when no data file is given.
    auto nothing = ParseJsonValue("null");
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->kind(), Value::Kind::Nil);
    EXPECT_EQ(Render("{{.a.b}}", *nothing), "<no value>");
}

TEST(JsonValue, FaultsAreErrors) {
    auto broken = ParseJsonValue(R"({"a": })");
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().text.find("invalid JSON"), std::string::npos) << broken.error().text;

    std::string deep(10000, '[');
    deep += std::string(10000, ']');
    auto too_deep = ParseJsonValue(deep);
    ASSERT_FALSE(too_deep);
    EXPECT_NE(too_deep.error().text.find("nested deeper than"), std::string::npos) << too_deep.error().text;
}

TEST(JsonValue, PlainAndEscapedFormsReadAlike) {
    // The plain forms take a fast reader, escapes and numbers past 64 bits the library's: same rules.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"s":"a b","k":1,"k":2,"u":18446744073709551615})", "a b 2 uint"},
        {R"({"s":"a\u0020b","k":1,"k":2,"u":18446744073709551616})", "a b 2 float64"},
    };
    for (const auto& [text, expected] : cases) {
        auto data = ParseJsonValue(text);
        ASSERT_TRUE(data) << text << ": " << data.error().text;
        EXPECT_EQ(Render(R"({{.s}} {{.k}} {{printf "%T" .u}})", *data), expected) << text;
    }
    // Outside JSON past the depth limit is refused before it is parsed, whatever follows.
    std::string deep_and_broken(10000, '[');
    deep_and_broken += "x";
    auto broken = ParseJsonValue(deep_and_broken);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().text, "JSON data nested deeper than 64 levels");
}

TEST(JsonValue, KeysInAnyOrderAndEscapedTextsReadAsWritten) {
    // Keys come in writing order, repeated, and escaped; ranging goes in key order, the last of a key wins.
    const Case cases[] = {
        {"{{range $k, $v := .}}{{$k}}={{$v}} {{end}}", R"({"b":1,"a":2,"b":3,"c\tx":"q\"\n","a":4})",
         "a=4 b=3 c\tx=q\"\n "},
        {"{{.x}}|{{index . \"a\\\\b\"}}|{{.y}}", R"({"y":[1,"two",{"z":null}],"a\\b":"\/","x":""})",
         "|/|[1 two map[z:<nil>]]"},
        // Objects of a list with the keys of the one before, in another order, fewer, and back.
        {"{{range .}}{{.a}}{{.b}}{{len .}} {{end}}",
         R"([{"a":1,"b":2},{"b":3,"a":4},{"a":5},{"a":6,"b":7},{}])",
         "122 432 5<no value>1 672 <no value><no value>0 "},
    };
    for (const auto& [text, data, want] : cases) {
        auto value = ParseJsonValue(data);
        ASSERT_TRUE(value) << data << ": " << value.error().text;
        EXPECT_EQ(Render(text, *value), want) << data;
    }

    // Past the few keys sorted in place, and with every key given twice.
    std::string many = "{";
    std::string want;
    for (int i = 99; i >= 0; --i) many += "\"k" + std::to_string(i) + "\":0,";
    for (int i = 99; i >= 0; --i)
        many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + (i ? "," : "}");
    std::vector<std::string> keys;
    for (int i = 0; i < 100; ++i) keys.push_back("k" + std::to_string(i));
    std::sort(keys.begin(), keys.end());
    for (const auto& key : keys) want += key + "=" + key.substr(1) + " ";
    auto value = ParseJsonValue(many);
    ASSERT_TRUE(value) << value.error().text;
    EXPECT_EQ(Render("{{len .}} {{range $k, $v := .}}{{$k}}={{$v}} {{end}}", *value), "100 " + want);
}

TEST(JsonValue, PartsOutliveTheDocument) {
    Value part;
    {
        auto data = ParseJsonValue(R"({"list":[{"name":"pump\t1"},{"name":"valve"}]})");
        ASSERT_TRUE(data);
        auto list = Execute(**Parse("t", "{{range .list}}{{.name}} {{end}}"), *data);
        ASSERT_TRUE(list);
        EXPECT_EQ(*list, "pump\t1 valve ");
        ASSERT_TRUE(data->Find("list", part));
    }
    EXPECT_EQ(Render("{{(index . 1).name}} {{(index . 0).name}}", part), "valve pump\t1");
}

}  // namespace
}  // namespace kodrun::templating::test

// The HTML variant: inserted values are escaped as HTML text; the template's own text is not touched.
#include <gtest/gtest.h>

#include <optional>

#include "render.hpp"

namespace kodrun::templating::test {
namespace {

// Renders with HTML escaping switched on and checks what happens to inserted values. Html() builds
// the parse options that turn it on, so the choice is made when a template is parsed, not when it
// runs. Two of the tests render the same template and data without these options too, to show that
// escaping is the sole difference or where the variants differ further.
ParseOptions Html() {
    ParseOptions options;
    options.html = true;
    return options;
}

TEST(Html, EscapesInsertedValuesOnly) {
    constexpr std::string_view kText = "IF a < b AND c > 'd' THEN x := {{.v}}; END_IF";
    Value data = Json(R"({"v":"'a<b' & \"c\" + d"})");
    EXPECT_EQ(Render(kText, data, Html()),
              "IF a < b AND c > 'd' THEN x := &#39;a&lt;b&#39; &amp; &#34;c&#34; &#43; d; END_IF");
    EXPECT_EQ(Render(kText, data), "IF a < b AND c > 'd' THEN x := 'a<b' & \"c\" + d; END_IF");
}

// An empty optional is a value and prints as <nil>, then escaped. An absent key prints nothing in
// HTML but <no value> in plain text.
TEST(Html, EmptyPointersPrintAsNil) {
    Value data = Value::Map(
        {{"p", ToValue(std::optional<std::string>())}, {"s", ToValue(std::optional<std::string>("x"))}});
    EXPECT_EQ(Render("[{{.p}}][{{.s}}][{{.missing}}]", data, Html()), "[&lt;nil&gt;][x][]");
    EXPECT_EQ(Render("[{{.p}}][{{.s}}][{{.missing}}]", data), "[<nil>][x][<no value>]");
}

TEST(Html, FormsOfValues) {
    // print turns an absent value into the string <nil>, which is then escaped like other text,
    // while the bare action prints nothing. A NUL character comes out as U+FFFD, the three bytes
    // EF BF BD.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"[{{.missing}}][{{.null}}][{{print .missing}}]", "[][][&lt;nil&gt;]"},
        {"{{.n}} {{.f}} {{.b}} {{.l}}", "5 1e&#43;21 true [1 &lt;nil&gt; &lt;]"},
        {"{{printf \"%s>\" .v}}", "a&#43;b&lt;&gt;"},
        // A final html is the variant's own escaper: one escaping, '+' included.
        {"{{.v | html}} {{html .v}}", "a&#43;b&lt; a&#43;b&lt;"},
        {"{{.nul}}",
         "a\xEF\xBF\xBD"
         "b"},
        {"{{define \"d\"}}<{{.}}>{{end}}{{template \"d\" .v}}", "<a&#43;b&lt;>"},
        {"{{$x := .v}}{{$x}}", "a&#43;b&lt;"},
    };
    Value data =
        Json(R"({"null":null,"n":5,"f":1e21,"b":true,"l":[1,null,"<"],"v":"a+b<","nul":"a\u0000b"})");
    for (const auto& [text, want] : cases) EXPECT_EQ(Render(text, data, Html()), want) << text;
}

}  // namespace
}  // namespace kodrun::templating::test

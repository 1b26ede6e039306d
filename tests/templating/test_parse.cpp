// Parse errors: each is reported with the template name and line, also in branches that never run.
#include <gtest/gtest.h>

#include "render.hpp"

namespace kodrun::templating::test {
namespace {

// Feeds faulty templates to Parse alone, with no data and no execution, so an error counts even in
// a branch that would not run. The expected texts are fragments searched for in the error message,
// and a few of them include the name and line prefix. The remaining tests cover the nesting bound,
// a function that takes over a keyword, and failures of ParseFiles.
TEST(Parse, ErrorsNameTheTemplateAndLine) {
    // The template is parsed under the name "t", which is why defining "t" beside top-level text
    // is a double definition. A variable is known from after its own declaration, so $x := $x
    // fails, and a range variable ends with its range. The else branch of range is not part of the
    // loop, so continue is refused there. An action left open is reported at the line where the
    // input ends, 3, together with the line where it started, 1.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"{{foo}}", R"(template: t:1: function "foo" not defined)"},
        {"{{if false}}{{foo 1}}{{end}}", R"(function "foo" not defined)"},
        {"{{if false}}{{$y}}{{end}}", R"(undefined variable "$y")"},
        {"line 1\n{{$y.a}}", R"(template: t:2: undefined variable "$y")"},
        {R"({{$x := 1}}{{define "d"}}{{$x}}{{end}})", R"(undefined variable "$x")"},
        {"{{range $i := .}}{{end}}{{$i}}", R"(undefined variable "$i")"},
        {"{{$x := $x}}", R"(undefined variable "$x")"},
        {"{{$x = 1}}", R"(undefined variable "$x")"},
        {"{{.a", "unclosed action"},
        {"{{.a\n\n", "template: t:3: unclosed action started at t:1"},
        {"{{if .a}}x", "unexpected EOF"},
        {"{{end}}", "unexpected {{end}}"},
        {"{{else}}", "unexpected {{else}}"},
        {R"({{if .a}}{{define "x"}}{{end}}{{end}})", "unexpected <define> in command"},
        {R"({{define "a"}}1{{end}}{{define "a"}}2{{end}})", R"(multiple definition of template "a")"},
        {R"({{define "t"}}1{{end}}top)", R"(multiple definition of template "t")"},
        {"{{define \"a\"}}{{else}}{{end}}", "unexpected {{else}} in define clause"},
        {"{{break}}", "{{break}} outside {{range}}"},
        {"{{range .}}{{else}}{{continue}}{{end}}", "{{continue}} outside {{range}}"},
        {"{{range .}}{{else if .a}}{{end}}", "unexpected <if> in input"},
        {"{{ /* c */ }}", R"(unexpected "/" in command)"},
        {"{{/* unclosed", "unclosed comment"},
        {"{{/* c */ x}}", "comment ends before closing delimiter"},
        {"{{3-}}", R"(bad number syntax: "3-")"},
        {"{{0x}}", R"(illegal number syntax: "0x")"},
        {"{{1__0}}", R"(illegal number syntax: "1__0")"},
        {"{{08}}", R"(integer overflow: "08")"},
        {"{{1i}}", "complex number \"1i\" is not supported"},
        {R"({{"abc}})", "unterminated quoted string"},
        {"{{'ab'}}", "malformed character constant: 'ab'"},
        {R"({{"\q"}})", "invalid syntax"},
        {"{{`abc}}", "unterminated raw quoted string"},
        {"{{(1}}", "unclosed left paren"},
        {"{{1)}}", "unexpected right paren"},
        {"{{.a.b#}}", "bad character U+0023 '#'"},
        {"{{\x01}}", "unrecognized character in action: U+0001"},
        {R"({{"a" | "b"}})", "non executable command in pipeline stage 2"},
        {"{{.a | | .b}}", R"(unexpected "|" in command)"},
        {"{{nil.x}}", R"(unexpected . after term "nil")"},
        {"{{range $a, $b, $c := .}}{{end}}", "too many declarations in range"},
        {"{{with $a, $b := .}}{{end}}", "too many declarations in with"},
        {"{{range $a, 3}}{{end}}", "range can only initialize variables"},
        {"{{if}}{{end}}", "missing value for if"},
        {"{{template 1}}", "unexpected \"1\" in template clause"},
        {"{{block \"b\"}}{{end}}", "missing value for block clause"},
        {"{{.a := 1}}", "unexpected \":=\" in operand"},
    };
    for (const auto& [text, want] : cases) {
        auto parsed = Parse("t", std::string(text));
        // A template that parses has no error to read, so the row is recorded as failed and
        // skipped while the other rows still run.
        if (parsed) {
            ADD_FAILURE() << text << " parsed";
            continue;
        }
        EXPECT_NE(parsed.error().text.find(want), std::string::npos)
            << text << "\n got: " << parsed.error().text;
    }
}

TEST(Parse, NestingIsBounded) {
    std::string deep;
    // The brackets are balanced, 300 on each side, so depth is the one thing wrong with this
    // template.
    for (int i = 0; i < 300; ++i) deep += "(";
    deep = "{{" + deep + "1";
    for (int i = 0; i < 300; ++i) deep += ")";
    deep += "}}";
    auto parsed = Parse("t", deep);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().text.find("nesting deeper than"), std::string::npos) << parsed.error().text;
}

TEST(Parse, BreakAndContinueAreFunctionsWhenDefined) {
    ParseOptions options;
    // The name is looked up among the functions first: with this entry {{break}} is an ordinary
    // call and works outside a range, where it is otherwise a parse error.
    options.functions["break"] = MakeFunction([] { return std::string("B"); });
    EXPECT_EQ(Render("{{break}}", {}, options), "B");
}

TEST(Parse, FilesAreNamedByTheirFileName) {
    // The message must contain the full path as given, so the user can tell which file could not
    // be read.
    auto missing = ParseFiles({"/nonexistent/dir/program.tmpl"});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().text.find("/nonexistent/dir/program.tmpl"), std::string::npos);
    // An empty list of files is a failure too, not an empty set.
    EXPECT_FALSE(ParseFiles({}));
}

}  // namespace
}  // namespace kodrun::templating::test

// The constructs of the template language, run over JSON data.
#include <gtest/gtest.h>

#include "render.hpp"

namespace kodrun::templating::test {
namespace {

// Runs templates over small JSON documents and compares the rendered text exactly. The table tests
// hand their rows to this helper, which parses the row's data, renders the template over it and
// checks the result against the expected text. Render returns faults as text in the same string,
// so a template that stops with an error shows up as a mismatch carrying its message. Tests that
// need options, several sources or just part of a message call Render, ParseSources or Execute
// themselves. The tests share no state, so their order does not matter.
void ExpectCases(std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
        // The rows of a table fail at this one source line, so the message carries the template
        // and data to tell which row it was.
        EXPECT_EQ(Render(c.text, Json(c.data)), c.want) << "template: " << c.text << "\ndata: " << c.data;
    }
}

// How null prints depends on where it stands: inside a printed list or map it is <nil>, but as the
// whole value of an action it is <no value>, also when range has made it the dot. Going deeper
// through an absent key, as in .missing.deeper, still gives <no value> under the default options,
// whereas going through a key that is present but null is an error, as
// ErrorsCarryNameLineAndContext shows.
TEST(Execute, FieldsAndPrintedForms) {
    ExpectCases({
        {"{{.}}", "5", "5"},
        {"{{.a.b}}", R"({"a":{"b":"x"}})", "x"},
        {"{{$.a}} {{$}}", R"({"a":1})", "1 map[a:1]"},
        {"{{.list}} {{.map}}", R"({"list":[1,null,"a",[2]],"map":{"b":2,"a":null}})",
         "[1 <nil> a [2]] map[a:<nil> b:2]"},
        // A missing key is no value, and so is anything reached through it.
        {"{{.missing}}|{{.missing.deeper}}|{{$.missing}}", "{}", "<no value>|<no value>|<no value>"},
        {"{{.a}}", "null", "<no value>"},
        {"{{.a}}", R"({"a":null})", "<no value>"},
        {"{{range .}}{{.}}{{end}}", "[null]", "<no value>"},
    });
}

// if leaves the dot alone, while with sets it to the tested value for its own branch. The else
// side keeps the outer dot: over {"b":2}, .a is absent, so "else with .b" still looks up b in the
// root and then prints it as the dot, giving b=2.
TEST(Execute, IfWithAndElse) {
    ExpectCases({
        {"{{if .a}}A{{else if .b}}B{{else}}C{{end}}", R"({"b":1})", "B"},
        {"{{if .a}}A{{else if .b}}B{{else}}C{{end}}", "{}", "C"},
        {"{{if .a}}A{{end}}", R"({"a":"x"})", "A"},
        {"{{with .a}}{{.}}{{else}}none{{end}}", R"({"a":"x"})", "x"},
        {"{{with .a}}{{.}}{{else}}none{{end}}", R"({"a":[]})", "none"},
        {"{{with .a}}{{.}}{{else with .b}}b={{.}}{{end}}", R"({"b":2})", "b=2"},
        {"{{with .a}}{{.b}}{{end}}", R"({"a":{"b":"inner"}})", "inner"},
    });
}

// A collection counts by its size and not by its contents, so [0] and {"a":0} are true although
// what they hold is false.
TEST(Execute, TruthRules) {
    // Zero values, empty texts and collections and nil are false; everything else, "0" included, is true.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"true", "T"}, {"false", "F"}, {"0", "F"},          {"1", "T"},         {"0.0", "F"},
        {"-1.5", "T"}, {"\"\"", "F"},  {"\"0\"", "T"},      {"\"false\"", "T"}, {"[]", "F"},
        {"[0]", "T"},  {"{}", "F"},    {R"({"a":0})", "T"}, {"null", "F"},
    };
    for (const auto& [data, want] : cases) {
        EXPECT_EQ(Render("{{if .}}T{{else}}F{{end}}", Json(data)), want) << data;
        // The same value goes through not as well as if, so a change to one notion of truth that
        // misses the other fails here.
        EXPECT_EQ(Render("{{not .}}", Json(data)), want == "T" ? "false" : "true") << data;
    }
}

// A single range variable receives the element of a list, not its index; two variables receive
// index and element. An integer n yields 0 to n-1. For [1,2,3,4,5], continue skips 2 and break
// ends the loop at 4, leaving "13". In the nested case break leaves just the inner loop: [1,2,3]
// prints 1 and stops at 2, the outer body still prints its ";", and [4] follows.
TEST(Execute, Range) {
    ExpectCases({
        {"{{range .}}[{{.}}]{{end}}", "[1,2,3]", "[1][2][3]"},
        {"{{range $i, $e := .}}{{$i}}={{$e}} {{end}}", R"(["a","b"])", "0=a 1=b "},
        {"{{range $e := .}}{{$e}}{{end}}", R"(["a","b"])", "ab"},
        // Map keys in byte order.
        {"{{range $k, $v := .}}{{$k}}={{$v}} {{end}}", R"({"b":2,"a":1,"B":3,"_":4,"aa":5})",
         "B=3 _=4 a=1 aa=5 b=2 "},
        {"{{range .}}x{{else}}empty{{end}}", "[]", "empty"},
        {"{{range .}}x{{else}}empty{{end}}", "{}", "empty"},
        {"{{range .missing}}x{{else}}empty{{end}}", "{}", "empty"},
        {"{{range 3}}{{.}}{{end}}|{{range $i := 2}}{{$i}}{{end}}|{{range 0}}x{{else}}none{{end}}", "null",
         "012|01|none"},
        {"{{range $e := .}}{{if eq $e 2}}{{continue}}{{end}}{{if eq $e 4}}{{break}}{{end}}{{$e}}{{end}}",
         "[1,2,3,4,5]", "13"},
        {"{{range .}}{{range .}}{{if eq . 2}}{{break}}{{end}}{{.}}{{end}};{{end}}", "[[1,2,3],[4]]", "1;4;"},
        // The pipeline's variable is in reach in the else branch, holding the (empty) collection.
        {"{{range $x := .}}{{else}}{{len $x}}{{end}}", "[]", "0"},
    });
}

// In the case that gives "42", the first assignment in the branch comes before the branch's own
// declaration and so changes the outer $x to 2. The new $x then goes from 3 to 4 and prints 4;
// after the end the outer one is visible again and prints 2. For the same reason $n keeps its last
// value, 3, after the loop. In "$x := print $x $x" the right side still reads the earlier $x. $
// stays at the root inside range, so the two map entries print K twice.
TEST(Execute, Variables) {
    ExpectCases({
        {"{{$x := 1}}{{$x}}{{$x = 2}}{{$x}}", "null", "12"},
        // = assigns the innermost declaration; := in a branch declares a new variable there.
        {"{{$x := 1}}{{if true}}{{$x = 2}}{{$x := 3}}{{$x = 4}}{{$x}}{{end}}{{$x}}", "null", "42"},
        {"{{if $x := .a}}{{$x}}{{else}}no {{$x}}{{end}}", R"({"a":0})", "no 0"},
        {"{{with $x := .a}}{{$x}}{{end}}", R"({"a":"v"})", "v"},
        {"{{$x := .a}}{{$x := print $x $x}}{{$x}}", R"({"a":"ab"})", "abab"},
        {"{{$n := 0}}{{range .}}{{$n = .}}{{end}}{{$n}}", "[1,2,3]", "3"},
        {"{{range .}}{{$.k}}{{end}}", R"({"k":"K","l":[1,2]})", "KK"},
        {"{{range $i, $e := .}}{{end}}{{$x := 5}}{{$x}}", "[1]", "5"},
        // A declaration prints nothing.
        {"a{{$x := 1}}b", "null", "ab"},
    });
}

// A piped value becomes the last argument of the next command, so "abc" lands in the second %s and
// prints x-abc, and ".a | len | eq 3" compares 3 with 3. A leading zero means octal, so 017 is 15,
// and a character constant is an int, so 'a' prints 97. 1e3 prints as 1000. The expected text with
// the accented letter is split into two literals because a C++ hex escape would otherwise take the
// following A as another digit.
TEST(Execute, PipelinesAndLiterals) {
    ExpectCases({
        {R"({{"abc" | printf "%s-%s" "x"}})", "null", "x-abc"},
        {"{{.a | len | eq 3}}", R"({"a":"abc"})", "true"},
        {"{{(index . 1).n}} {{(index . 0).n | print}}", R"([{"n":1},{"n":2}])", "2 1"},
        {"{{(.a).b}}", R"({"a":{"b":"c"}})", "c"},
        {"{{1_000}} {{0x1F}} {{0o17}} {{0b101}} {{.5}} {{'a'}} {{1e3}} {{-3}} {{+4}} {{017}} {{'\\n'}}",
         "null", "1000 31 15 5 0.5 97 1000 -3 4 15 10"},
        {R"({{"a\tb\u00e9\x41"}} {{`raw\n`}} {{true}} {{false}})", "null",
         "a\tb\xc3\xa9"
         "A raw\\n true false"},
        {"{{printf \"%T %T %T %T\" 1 1.0 'a' 0x1p4}}", "null", "int float64 int float64"},
    });
}

// Trimming removes the whole run of blanks next to the marker, line breaks and tabs included, and
// just on the side that has the marker. A comment without markers prints nothing and leaves its
// neighbours as they are.
TEST(Execute, TrimMarkersAndComments) {
    ExpectCases({
        {"a  {{- 3 -}}  b", "null", "a3b"},
        {"a {{-3}} b", "null", "a -3 b"},  // "{{-" trims only when a blank follows
        {"a\n\t {{- 3}}", "null", "a3"},
        {"{{3 -}}\r\n\t b", "null", "3b"},
        {"a {{- /* comment */ -}} b", "null", "ab"},
        {"a{{/* a\nmultiline comment */}}b", "null", "ab"},
        {"{{ 3 }}|{{\n3\n}}", "null", "3|3"},
        {"{{if true -}}\n  yes\n{{- end}}", "null", "yes"},
    });
}

// Without an argument the called template gets no value as its dot. The recursive case traced: the
// first element [[]] opens a bracket, its single empty list adds "()", and the bracket closes,
// giving "(())"; the second element [] adds "()". A block both defines its template and runs it in
// place.
TEST(Execute, DefineTemplateAndBlock) {
    ExpectCases({
        {R"({{define "a"}}A{{.}}{{end}}{{template "a" 1}}{{template "a"}})", "null", "A1A<no value>"},
        // A defined template sees only its argument, as . and $.
        {R"({{define "a"}}{{$}}{{.}}{{end}}{{template "a" .x}})", R"({"x":5})", "55"},
        {R"({{define "tree"}}{{range .}}({{template "tree" .}}){{end}}{{end}}{{template "tree" .}})",
         "[[[]],[]]", "(())()"},
        {R"(<{{block "b" .}}default {{.}}{{end}}>)", R"("x")", "<default x>"},
        // An empty redefinition keeps the first one.
        {R"({{define "a"}}1{{end}}{{define "a"}} {{end}}{{template "a"}})", "null", "1"},
    });
}

TEST(Execute, LaterSourcesOverrideBlocks) {
    // Order matters: the first source is the one Execute runs, and a later source may replace a
    // template the earlier one defined. Two non-empty definitions within a single source are a
    // parse error instead.
    auto set = ParseSources({{"base", R"(<{{block "content" .}}base {{.}}{{end}}>)"},
                             {"overlay", R"({{define "content"}}over {{.}}{{end}})"}});
    ASSERT_TRUE(set) << set.error().text;
    EXPECT_EQ(*Execute(**set, Value(1)), "<over 1>");
    // A template from the set can be run by its own name, without going through the base that
    // calls it.
    EXPECT_EQ(*ExecuteTemplate(**set, "content", Value(2)), "over 2");
    // The overlay is listed under its own name too, although it holds nothing but a definition.
    EXPECT_EQ((*set)->Names(), (std::vector<std::string>{"base", "content", "overlay"}));

    // A definition made of blanks counts as empty and does not replace the block's default, even
    // when it comes from a later source.
    auto blank_overlay = ParseSources(
        {{"base", R"({{block "content" .}}base{{end}})"}, {"overlay", "{{define \"content\"}}  {{end}}"}});
    ASSERT_TRUE(blank_overlay);
    EXPECT_EQ(*Execute(**blank_overlay, Value()), "base");

    // An unknown name is an error and not empty output; the message names the requested template
    // and the one the set was opened with.
    auto missing = ExecuteTemplate(**set, "nope", Value());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, R"(template: no template "nope" associated with template "base")");
}

TEST(Execute, MissingKeyOptions) {
    ExecuteOptions zero;
    zero.missing_key = MissingKey::Zero;
    // Zero prints an absent key just as the default does. The difference appears one step further:
    // .x.y over {} is <no value> by default but an error here.
    EXPECT_EQ(Render("{{.x}}", Json("{}"), {}, zero), "<no value>");
    EXPECT_NE(Render("{{.x.y}}", Json("{}"), {}, zero).find("nil pointer evaluating interface {}.y"),
              std::string::npos);

    ExecuteOptions strict;
    strict.missing_key = MissingKey::Error;
    // The strict option leaves keys that exist alone; the next check shows that an absent one
    // stops the run.
    EXPECT_EQ(Render("{{.x}}", Json(R"({"x":1})"), {}, strict), "1");
    EXPECT_EQ(Render("{{.y}}", Json(R"({"x":1})"), {}, strict),
              R"(error: template: t:1:2: executing "t" at <.y>: map has no entry for key "y")");
}

// Most rows pin just a fragment, since the position prefix has the same shape throughout. Columns
// count from zero within the line: the text {{define "d"}} takes 14 characters and the next {{ two
// more, so .a.b is reported at 1:16. The cut context keeps 20 characters: "index " is 6, the quote
// 1, and 13 digits follow before the dots.
TEST(Execute, ErrorsCarryNameLineAndContext) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"{{.a.b}}", R"(template: t:1:2: executing "t" at <.a.b>: nil pointer evaluating interface {}.b)"},
        {"x\n  {{.s.b}}",
         R"(template: t:2:4: executing "t" at <.s.b>: can't evaluate field b in type string)"},
        {"{{.l.b}}", "can't evaluate field b in type []interface {}"},
        {R"({{template "nope"}})", R"(executing "t" at <{{template "nope"}}>: template "nope" not defined)"},
        {"{{index .l 5}}", "at <index .l 5>: error calling index: index out of range: 5"},
        {"{{len 3}}", "error calling len: len of type int"},
        {"{{range 1.5}}{{end}}", "range can't iterate over 1.5"},
        {"{{range $i, $e := 3}}{{end}}", "can't use 3 to iterate over more than one variable"},
        {"{{nil}}", "nil is not a command"},
        {"{{1 2}}", "can't give argument to non-function 1"},
        {"{{.s 1}}", "s is not a method but has arguments"},
        {"{{printf 3}}", "error calling printf: wrong type for value; expected string; got int"},
        {"{{not}}", "wrong number of args for not: want 1 got 0"},
        {"{{and}}", "wrong number of args for and: want at least 1 got 0"},
        {"{{99999999999999999999}}", R"(integer overflow: "99999999999999999999")"},
        {"{{18446744073709551615}}", "18446744073709551615 overflows int"},
        {R"({{define "d"}}{{.a.b}}{{end}}{{template "d" .}})",
         R"(template: t:1:16: executing "d" at <.a.b>)"},
        // Long contexts are cut after 20 characters.
        {R"({{index "0123456789012345678901234" 99}})",
         R"(at <index "0123456789012...>: error calling index)"},
    };
    for (const auto& [text, want] : cases) {
        // One document serves the whole table: a is present but null, s is a string and l has one
        // element, so index 5 is out of range.
        std::string got = Render(text, Json(R"({"a":null,"s":"str","l":[1]})"));
        EXPECT_NE(got.find(want), std::string::npos) << text << "\n got: " << got;
    }
}

}  // namespace
}  // namespace kodrun::templating::test

// The built-in functions, comparisons among them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "render.hpp"

namespace kodrun::templating::test {
namespace {

// Checks the built-in template functions by rendering whole templates and comparing the resulting
// text. ExpectOutputs and ExpectErrors parse this JSON afresh on each call, so the tables share
// its values but no state, and an edit here reaches the expectations of several tests. Outputs
// must match exactly, while errors need only contain the wanted fragment. The last test leaves
// this data aside and registers C++ callables in the parse options, one of them in place of a
// built-in.
constexpr std::string_view kData = R"({"l":[1,2,3],"m":{"k":"v","n":{"x":[10,20]}},"s":"héllo",
                                       "u":18446744073709551615,"big":9007199254740993})";

void ExpectOutputs(std::initializer_list<std::pair<std::string_view, std::string_view>> cases) {
    Value data = Json(kData);
    // A failing row does not stop the ones after it. Broken JSON in kData would show up here as
    // wrong outputs, because Json then returns a map holding the error text.
    for (const auto& [text, want] : cases) EXPECT_EQ(Render(text, data), want) << text;
}

void ExpectErrors(std::initializer_list<std::pair<std::string_view, std::string_view>> cases) {
    Value data = Json(kData);
    for (const auto& [text, want] : cases) {
        // Render returns faults as text too, so a template that unexpectedly succeeds is caught by
        // the missing fragment, and its output is printed.
        std::string got = Render(text, data);
        EXPECT_NE(got.find(want), std::string::npos) << text << "\n got: " << got;
    }
}

TEST(Builtins, AndOrReturnTheDecidingOperandAndShortCircuit) {
    // "and" gives its first empty operand or else the last one, "or" its first non-empty one or
    // else the last. (index nil 1) is an error when evaluated, so the row using it passes only if
    // evaluation stops early. A piped value becomes the last operand: {{1 | and 2}} is and 2 1,
    // which gives 1.
    ExpectOutputs({
        {"{{and 1 \"a\"}} {{and 1 0 2}} {{or 0 \"\" \"x\"}} [{{or 0 \"\"}}] {{or .missing \"dflt\"}}",
         "a 0 x [] dflt"},
        {"{{and .missing 1}}", "<no value>"},
        // Operands after the deciding one are not evaluated.
        {"{{and 0 (index nil 1)}} {{or 1 (index nil 1)}}", "0 1"},
        {"{{1 | and 2}} {{0 | or \"\"}}", "1 0"},
        {"{{not 0}} {{not \"x\"}} {{not nil}} {{not .l}}", "true false true false"},
    });
}

TEST(Builtins, LenIndexAndSliceCountBytes) {
    // The é in .s takes two bytes in UTF-8, so five letters have length 6, index 1 gives 195, its
    // first byte, and slice 0 2 cuts the letter in half. A third slice index leaves the output as
    // it is.
    ExpectOutputs({
        {"{{len .s}} {{len .l}} {{len .m}}", "6 3 2"},
        {"{{index .s 1}} {{index \"abc\" 0}}", "195 97"},  // the byte, as an integer
        {"{{index .l 2}} {{index .m \"k\"}} {{index .m \"n\" \"x\" 1}} {{index .l}}", "3 v 20 [1 2 3]"},
        {"{{index .m \"zz\"}}", "<no value>"},
        {"{{slice \"abcdef\" 1 3}} {{slice \"abc\" 1}} {{slice .l 1 2}} {{slice .l}} {{slice .l 1 2 3}}",
         "bc bc [2] [1 2 3] [2]"},
        {"{{slice .s 0 2}}", "h\xc3"},
    });
    // On the list of three, index 3 is already out of range, though slice accepts 3 as a bound. A
    // missing key alone gives no value, but indexing further into it is an error.
    ExpectErrors({
        {"{{index .l 3}}", "error calling index: index out of range: 3"},
        {"{{index .l -1}}", "index out of range: -1"},
        {"{{index .l \"a\"}}", "cannot index slice/array with type string"},
        {"{{index .l nil}}", "cannot index slice/array with nil"},
        {"{{index .m 1}}", "value has type int; should be string"},
        {"{{index nil 1}}", "index of untyped nil"},
        {"{{index .m \"zz\" \"y\"}}", "index of nil pointer"},
        {"{{index 5 1}}", "can't index item of type int"},
        {"{{len nil}}", "error calling len: len of nil pointer"},
        {"{{slice \"abc\" 2 1}}", "invalid slice index: 2 > 1"},
        {"{{slice \"abc\" 0 4}}", "index out of range: 4"},
        {"{{slice \"abc\" 1 2 3}}", "cannot 3-index slice a string"},
        {"{{slice .l 1 2 3 4}}", "too many slice indexes: 4"},
        {"{{slice 5 1}}", "can't slice item of type int"},
    });
}

TEST(Builtins, PrintPutsBlanksBetweenNonTexts) {
    // print puts a blank only where neither neighbour is a string: 1 and 2 are parted, "c" and 3.0
    // are not. println parts all its operands and ends the line.
    ExpectOutputs({
        {"{{print \"a\" 1 2 \"b\" \"c\" 3.0 nil 4}}", "a1 2bc3 <nil> 4"},
        {"[{{print}}] {{print .missing}} {{print .l}}", "[] <nil> [1 2 3]"},
        {"{{println 1 \"a\" nil}}", "1 a <nil>\n"},
        {"{{printf \"%v|%s\" .missing .missing}}", "<nil>|%!s(<nil>)"},
    });
}

TEST(Builtins, Escapers) {
    // Several operands are joined as print joins them before escaping, hence 1&lt; without a
    // blank. In js, a code point beyond four hex digits is written with all five, not as a
    // surrogate pair, and é stays as it is.
    ExpectOutputs({
        {R"({{html "<a href=\"x\">'&'</a> a+b"}})",
         "&lt;a href=&#34;x&#34;&gt;&#39;&amp;&#39;&lt;/a&gt; a+b"},
        // A missing value and nil reach an escaper as "<no value>", piped in or not (Go 1.19 prints the
        // same).
        {R"({{html .missing}} {{html 1 "<"}} {{.missing | html}} {{html nil}})",
         "&lt;no value&gt; 1&lt; &lt;no value&gt; &lt;no value&gt;"},
        {R"({{urlquery .missing}} {{js .missing}})", R"(%3Cno+value%3E \u003Cno value\u003E)"},
        {"{{js \"\u0378\U000110BD\u00e9\"}}", "\\u0378\\u110BD\u00e9"},
        {R"({{js "a'b\"c<d>&=\\ é\n"}})", R"(a\'b\"c\u003Cd\u003E\u0026\u003D\\ é\u000A)"},
        {R"({{urlquery "a b&c=d/é~"}})", "a+b%26c%3Dd%2F%C3%A9~"},
    });
}

TEST(Builtins, ComparisonsOfTheSameKind) {
    // .u is the largest 64-bit unsigned integer, which would equal -1 if the sign were lost. .big
    // is 2^53 + 1, which a double rounds to 9007199254740992, so the last pair holds only if
    // integers are compared as integers.
    ExpectOutputs({
        {"{{eq 1 1}} {{eq 1 2}} {{eq \"a\" \"a\"}} {{eq 1.5 1.5}} {{eq true false}}",
         "true false true true false"},
        // eq with several arguments stops at the first match.
        {"{{eq 1 2 3 1}} {{eq 1 1 \"x\"}} {{eq 2 1 3}}", "true true false"},
        {"{{eq nil nil}} {{eq .missing nil}} {{eq nil 1}} {{eq .l nil}}", "true true false false"},
        {"{{ne 1 2}} {{ne \"a\" \"a\"}}", "true false"},
        {"{{lt 1 2}} {{lt 2 1}} {{lt \"a\" \"b\"}} {{lt 2.5 1.5}} {{le 2 2}} {{le 3 2}}",
         "true false true false true false"},
        {"{{gt 3 2}} {{gt 2 2}} {{ge 2 2}} {{ge 2 3}}", "true false true false"},
        // Integers compare across signedness.
        {"{{lt 1 .u}} {{eq .u -1}} {{gt .u 5}} {{eq .big 9007199254740993}} {{eq .big 9007199254740992}}",
         "true false true true false"},
        {"{{eq (index .s 0) 104}} {{eq (index \"a\" 0) 'a'}}", "true true"},
    });
    // An integer and a float do not mix even when equal in value. {{eq 1 2 "x"}} fails because no
    // earlier match keeps it from reaching the text, unlike {{eq 1 1 "x"}} above.
    ExpectErrors({
        {"{{eq 1 1.0}}", "error calling eq: incompatible types for comparison"},
        {"{{eq 1 \"1\"}}", "incompatible types for comparison"},
        {"{{eq 1 2 \"x\"}}", "incompatible types for comparison"},
        {"{{ne 1 \"a\"}}", "incompatible types for comparison"},
        {"{{lt 1 2.0}}", "error calling lt: incompatible types for comparison"},
        {"{{lt true false}}", "invalid type for comparison"},
        {"{{lt nil 1}}", "invalid type for comparison"},
        {"{{gt .l .l}}", "invalid type for comparison"},
        {"{{eq .l .l}}", "non-comparable type [1 2 3]: []interface {}"},
        {"{{eq .l .m}}", "non-comparable types"},
        {"{{eq 1}}", "missing argument for comparison"},
        {"{{lt 1}}", "wrong number of args for lt: want 2 got 1"},
    });
}

TEST(Builtins, CallerFunctionsAndOverrides) {
    ParseOptions options;
    // The argument count and types checked in the errors below come from the lambda's own
    // parameters. Piping appends, so {{3 | add 4}} calls add with 4 and 3.
    options.functions["add"] = MakeFunction([](std::int64_t a, std::int64_t b) { return a + b; });
    options.functions["join"] = MakeFunction([](const std::string& separator, Rest<std::string> parts) {
        std::string out;
        for (std::size_t i = 0; i < parts.items.size(); ++i) out += (i ? separator : "") + parts.items[i];
        return out;
    });
    options.functions["fail"] = MakeFunction([](const std::string& why) -> Result<Value> {
        return kodrun::fail(ErrorKind::InvalidInput, "{}", why);
    });
    // A caller's function wins over the built-in of the same name: {{len 1}} gives "mine", where
    // the built-in has no length for an integer.
    options.functions["len"] = MakeFunction([](const Value&) { return std::string("mine"); });
    // The return type is spelled out because a body that only throws would be deduced as void. The
    // exception must come back as a template error carrying its text.
    options.functions["throws"] = MakeFunction([]() -> std::string { throw std::runtime_error("thrown"); });
    EXPECT_EQ(Render("{{add 1 2}} {{3 | add 4}} {{join \"-\" \"a\" \"b\" \"c\"}} [{{join \",\"}}] {{len 1}}",
                     {}, options),
              "3 7 a-b-c [] mine");
    EXPECT_EQ(Render("{{fail \"broken\"}}", {}, options),
              R"(error: template: t:1:2: executing "t" at <fail "broken">: error calling fail: broken)");
    EXPECT_NE(Render("{{add 1 \"x\"}}", {}, options)
                  .find("error calling add: wrong type for value; expected int; got string"),
              std::string::npos);
    EXPECT_NE(Render("{{throws}}", {}, options).find("error calling throws: thrown"), std::string::npos);
    EXPECT_NE(Render("{{add 1}}", {}, options).find("wrong number of args for add: want 2 got 1"),
              std::string::npos);
    EXPECT_NE(Render("{{add 1 nil}}", {}, options).find("invalid value; expected int"), std::string::npos);
}

}  // namespace
}  // namespace kodrun::templating::test

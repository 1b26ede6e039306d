// printf's verbs, flags and faults, and the default text form of numbers.
#include <gtest/gtest.h>

#include <limits>

#include "render.hpp"
#include "templating/format.hpp"

namespace kodrun::templating::test {
namespace {

TEST(Printf, Verbs) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        // integers
        {R"({{printf "%d|%5d|%-5d|%05d|%+d|% d" 42 42 42 -42 5 5}})", "42|   42|42   |-0042|+5| 5"},
        {R"({{printf "%x %X %#x %o %#o %O %b %c %q %U %#U" 255 255 255 8 8 8 5 65 65 65 65}})",
         "ff FF 0xff 10 010 0o10 101 A 'A' U+0041 U+0041 'A'"},
        {R"({{printf "%.3d|%8.3d|%x|%.0d|" 7 7 -255 0}})", "007|     007|-ff||"},
        // texts; widths count characters, not bytes
        {R"({{printf "%s|%5s|%-5s|%.2s|%5s|%.1s|%05s" "abc" "abc" "abc" "abc" "äö" "äö" "ab"}})",
         "abc|  abc|abc  |ab|   äö|ä|   ab"},
        {R"({{printf "%q %x % x %X %#q %+q" "a\"b" "hi" "hi" "hi" "abc" "é"}})",
         R"("a\"b" 6869 68 69 6869 `abc` "\u00e9")"},
        {R"({{printf "%q" "é\t\x01"}})", R"("é\t\x01")"},
        // Printable as Go's own table has it: unassigned and format code points are escaped.
        {"{{printf \"%q\" \"\u0378\U000110BD\U0001D173\uFDFF\u00e9\U0001F600\"}}",
         "\"\\u0378\\U000110bd\\U0001d173\\ufdff\u00e9\U0001F600\""},
        // floats; %.0f rounds half to even
        {R"({{printf "%v %f %.2f %8.3f|%e %E %g %g %.3g" 1.5 3.14159 3.14159 3.14159 1234.5678 1234.5678 1234.5678 1e6 1234.5678}})",
         "1.5 3.141590 3.14    3.142|1.234568e+03 1.234568E+03 1234.5678 1e+06 1.23e+03"},
        {R"({{printf "%.0f %.0f %.0f %.0f %.1f" 0.5 1.5 2.5 3.5 0.25}})", "0 2 2 4 0.2"},
        {R"({{printf "%06.2f|%+.1f|%-8.2f|%08.3f|% .1f" -1.5 2.0 1.5 -3.14159 1.0}})",
         "-01.50|+2.0|1.50    |-003.142| 1.0"},
        {R"({{printf "%10.4v|%#g|%#.3f|%x" 3.14159265 1.0 2.0 1.5}})", "     3.142|1.00000|2.000|0x1.8p+00"},
        {R"({{printf "%f %v %5.1f" .inf .nan .ninf}})", "+Inf NaN  -Inf"},
        // booleans, nil, lists, maps, types
        {R"({{printf "%t %v %5t" true false true}})", "true false  true"},
        {R"({{printf "%v %d" nil nil}})", "<nil> %!d(<nil>)"},
        {R"({{printf "%v|%d|%s|%q|%5v" .l .ints .ints .l .ints}})",
         R"([1 a <nil>]|[1 2]|[%!s(int=1) %!s(int=2)]|['\x01' "a" <nil>]|[    1     2])"},
        {R"({{printf "%v %s" .m .m}})", "map[a:1 b:x] map[a:%!s(int=1) b:x]"},
        {R"({{printf "%#v %#v %#v %#v" "a" 1 .l .m}})",
         R"("a" 1 []interface {}{1, "a", interface {}(nil)} map[string]interface {}{"a":1, "b":"x"})"},
        {R"({{printf "%T %T %T %T %T %T %T" 1 "a" 1.5 true nil .l .m}})",
         "int string float64 bool <nil> []interface {} map[string]interface {}"},
        // argument indexes and star widths
        {R"({{printf "%[2]s %[1]s" "a" "b"}}|{{printf "%*d|%-*d|%.*f" 5 42 5 42 2 3.14159}})",
         "b a|   42|42   |3.14"},
        {R"({{printf "%[1]d %[1]x" 255}})", "255 ff"},
        // faults are written into the text, never an error
        {R"({{printf "%d" "abc"}})", "%!d(string=abc)"},
        {R"({{printf "%s %t %f" 5 "x" 1}})", "%!s(int=5) %!t(string=x) %!f(int=1)"},
        {R"({{printf "%d %d" 1}})", "1 %!d(MISSING)"},
        {R"({{printf "%s" "x" "y" 1 nil}})", "x%!(EXTRA string=y, int=1, <nil>)"},
        {R"({{printf "%z" 1}})", "%!z(int=1)"},
        {R"({{printf "%[3]d" 1}})", "%!d(BADINDEX)"},
        {R"({{printf "abc%"}})", "abc%!(NOVERB)"},
        {R"({{printf "%!" }})", "%!!(MISSING)"},
        {R"({{printf "%*d" "x" 1}})", "%!(BADWIDTH)1"},
        {R"({{printf "100%%"}})", "100%"},
    };
    Value data = Json(R"({"l":[1,"a",null],"ints":[1,2],"m":{"b":"x","a":1}})");
    ValueMap extra;
    for (const auto& [key, value] : data.Entries()) extra.emplace(key, value);
    extra["inf"] = Value(std::numeric_limits<double>::infinity());
    extra["ninf"] = Value(-std::numeric_limits<double>::infinity());
    extra["nan"] = Value(std::numeric_limits<double>::quiet_NaN());
    Value all = Value::Map(std::move(extra));
    for (const auto& [text, want] : cases) EXPECT_EQ(Render(text, all), want) << text;
}

TEST(Printf, DefaultFormOfNumbers) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"{{1234567.0}} {{123456.0}} {{0.00001}} {{0.0001}} {{3.0}} {{0.1}} {{-2.5}}",
         "1.234567e+06 123456 1e-05 0.0001 3 0.1 -2.5"},
        {"{{.f}} {{.i}} {{.u}} {{.neg}}", "1e+21 9007199254740993 18446744073709551615 -9223372036854775808"},
        {"{{printf \"%v %d %T\" .i .i .i}} {{printf \"%T\" .u}}",
         "9007199254740993 9007199254740993 int uint"},
    };
    Value data =
        Json(R"({"f":1e21,"i":9007199254740993,"u":18446744073709551615,"neg":-9223372036854775808})");
    for (const auto& [text, want] : cases) EXPECT_EQ(Render(text, data), want) << text;
}

TEST(Printf, PrintAndPrintlnForms) {
    std::vector<Value> args{Value("a"), Value(1), Value(2), Value("b"), Value()};
    // Sprint puts a space just between neighbours of which neither is a string: 1 and 2 are
    // separated, but "a" and 1 are not, nor are "b" and nil.
    EXPECT_EQ(Sprint(args), "a1 2b<nil>");
    // Sprintln separates the arguments whatever their types and ends the line.
    EXPECT_EQ(Sprintln(args), "a 1 2 b <nil>\n");
    // The two verbs take the first two arguments; the three left over are listed with their types,
    // except nil, which has none.
    EXPECT_EQ(Sprintf("%s=%d", args), "a=1%!(EXTRA int=2, string=b, <nil>)");
}

}  // namespace
}  // namespace kodrun::templating::test

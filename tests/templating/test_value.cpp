// Template values are made only on purpose and read back only as what they are.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "render.hpp"

namespace kodrun::templating::test {

// Nothing turns into a value by accident: a text meant as a message, a number or a stray pointer
// passed where a Value is taken must not compile (a pointer used to become a boolean).
static_assert(!std::is_convertible_v<const char*, Value>);
static_assert(!std::is_convertible_v<std::string, Value>);
static_assert(!std::is_convertible_v<bool, Value>);
static_assert(!std::is_convertible_v<int, Value>);
static_assert(!std::is_convertible_v<double, Value>);
static_assert(!std::is_constructible_v<Value, const int*>);
static_assert(!std::is_constructible_v<Value, std::nullptr_t>);
static_assert(!std::is_constructible_v<Value, char>);

struct Left {
    int Id = 1;
};
struct Right {
    int Id = 2;
};

}  // namespace kodrun::templating::test

namespace kodrun::templating {

template <>
struct RecordBinding<test::Left> {
    static constexpr std::string_view kName = "Left";
    static void Bind(RecordBinder<test::Left>& b) { b.Field("Id", &test::Left::Id); }
};
template <>
struct RecordBinding<test::Right> {
    static constexpr std::string_view kName = "Right";
    static void Bind(RecordBinder<test::Right>& b) { b.Field("Id", &test::Right::Id); }
};

}  // namespace kodrun::templating

namespace kodrun::templating::test {
namespace {

TEST(Value, EachConstructorMakesItsOwnKind) {
    struct Made {
        Value value;
        std::string_view want;  // printf "%T %v"
    };
    const Made cases[] = {
        {Value("text"), "string text"},
        {Value(std::string_view("view")), "string view"},
        {Value(std::string("owned")), "string owned"},
        {Value(true), "bool true"},
        {Value(-7), "int -7"},
        {Value(std::int8_t{-3}), "int -3"},
        {Value(7u), "uint 7"},
        {Value(std::uint64_t{18446744073709551615u}), "uint 18446744073709551615"},
        {Value(2.5), "float64 2.5"},
        {Value(0.5f), "float64 0.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(Render(R"({{printf "%T %v" . .}})", c.value), c.want);
}

TEST(Value, RecordIsGivenBackOnlyAsItsOwnType) {
    Left left;
    const Value value = ValueRef(left);
    EXPECT_EQ(value.Record().As<Left>(), &left);
    EXPECT_EQ(value.Record().As<Right>(), nullptr);
    EXPECT_EQ(Value(1).Record().As<Left>(), nullptr);
    EXPECT_EQ(Value().Record().Type(), nullptr);
}

TEST(ValueDeathTest, ReadingAnotherKindStopsDebugBuilds) {
#ifdef NDEBUG
    GTEST_SKIP() << "the kind is checked in debug builds only";
#else
    EXPECT_DEATH(Value("1").AsInt(), "");
    EXPECT_DEATH(Value(1).AsString(), "");
    EXPECT_DEATH(Value(std::uint64_t{1}).AsInt(), "");
    EXPECT_DEATH(Value(1).At(0), "");
#endif
}

}  // namespace
}  // namespace kodrun::templating::test

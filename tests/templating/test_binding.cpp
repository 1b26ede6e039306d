// C++ records seen by templates through the binding layer: fields, methods with arguments and errors,
// references between records, and who may change a record.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "render.hpp"

namespace kodrun::templating::test {

// Exercises the binding layer with a small object model: plain structs, a RecordBinding
// specialisation for each that names what templates may reach, and tests that render short texts
// against them. A record enters a template through ValueRef, ValueOf or ToValue, and that choice,
// with the constness of the record, settles who keeps it alive and whether a template may change
// it. The Builder tests share the fixture from MakeBuilder, whose names, order and counts are
// repeated in the expected texts, so a change there has to be carried into the tables.
struct Attribute {
    std::string Name;
    std::string Value;
};

struct Declaration {
    std::string Type;
    std::vector<Attribute> Attributes;
    std::int64_t Add(std::int64_t a, std::int64_t b) const { return a + b; }
    // An empty Type gives an error instead of an empty name, and that error ends the rendering.
    // "Pump" gives "Pump_struct"; the "Empty" entry of MakeBuilder takes the failing branch.
    Result<std::string> GetGlobalStructType() const {
        if (Type.empty()) return kodrun::fail(ErrorKind::InvalidInput, "declaration without type");
        return Type + "_struct";
    }
};

struct Object {
    std::string Prefix;
    std::optional<std::string> FunctionName;
    std::shared_ptr<Declaration> Decl;
    // Not owned, and null for an object without a parent. In the fixture it points at another
    // element of Builder::Objects, so it holds only while that vector keeps its storage.
    const Object* Parent = nullptr;
    // The dot is added only to a prefix that has text: "A:P1" gives "A:P1.", while an empty prefix
    // stays empty and brings no stray dot.
    std::string GetPrefix() const { return Prefix.empty() ? "" : Prefix + "."; }
};

struct Point {
    int X = 0;
    double Y = 0;
    // Since C++17 noexcept is part of the type of a member function pointer, so binding this
    // method covers that kind of signature too.
    double Sum() const noexcept { return X + Y; }
};

using MetaValue = std::variant<std::monostate, std::string, std::int64_t, std::vector<std::string>>;

struct Builder {
    std::string GenerateText;
    std::map<std::string, MetaValue> Meta;
    std::vector<Object> Objects;
    std::map<std::string, Declaration> Declarations;
    int generated = 0;

    // The optional parameter lets a template pass nil, which arrives as an empty optional. No type
    // and an unknown type both give a null pointer, printed as <nil> and false in an if. A found
    // pointer refers into Declarations and is not owned by the caller.
    const Declaration* GetDeclaration(const std::optional<std::string>& type) const {
        if (!type) return nullptr;
        auto it = Declarations.find(*type);
        return it == Declarations.end() ? nullptr : &it->second;
    }
    // Deliberately not const: a template may call it only on a Builder it is allowed to change.
    // The counter rises before it is used, so the first name is "n1".
    std::string Next() { return "n" + std::to_string(++generated); }
    // Hands back the stored element, so a template can go on with .Prefix on the result. The
    // reference lasts until Objects next grows beyond its storage.
    Object& AddObject(const std::string& prefix) {
        return Objects.emplace_back(Object{prefix, {}, {}, nullptr});
    }
    std::string Describe(const Object& object) const { return "object " + object.Prefix; }
};

}  // namespace kodrun::templating::test

// Bound where the records are shown to templates, as the service binds its own records.
namespace kodrun::templating {

// The Text function sets how an attribute prints, also inside a list: the two attributes of "Pump"
// come out as [a=1 b=2] instead of as their bare fields.
template <>
struct RecordBinding<test::Attribute> {
    static constexpr std::string_view kName = "Attribute";
    static void Bind(RecordBinder<test::Attribute>& b) {
        b.Field("Name", &test::Attribute::Name)
            .Field("Value", &test::Attribute::Value)
            .Text([](const test::Attribute& a) { return a.Name + "=" + a.Value; });
    }
};

template <>
struct RecordBinding<test::Declaration> {
    static constexpr std::string_view kName = "Declaration";
    static void Bind(RecordBinder<test::Declaration>& b) {
        b.Field("Type", &test::Declaration::Type)
            .Field("Attributes", &test::Declaration::Attributes)
            .Method("Add", &test::Declaration::Add)
            .Method("GetGlobalStructType", &test::Declaration::GetGlobalStructType)
            .Method("HasAttribute", [](const test::Declaration& d, const std::string& name) {
                // A method need not exist on the struct: a lambda taking the record first does as
                // well. Names are compared exactly and values are ignored.
                for (const auto& a : d.Attributes) {
                    if (a.Name == name) return true;
                }
                return false;
            });
    }
};

// The name given to Field is the one templates use: the member Decl is reached as .Declaration.
// The fields also cover an optional, a shared pointer and a raw pointer, each of which can be
// empty.
template <>
struct RecordBinding<test::Object> {
    static constexpr std::string_view kName = "Object";
    static void Bind(RecordBinder<test::Object>& b) {
        b.Field("Prefix", &test::Object::Prefix)
            .Field("FunctionName", &test::Object::FunctionName)
            .Field("Declaration", &test::Object::Decl)
            .Field("Parent", &test::Object::Parent)
            .Method("GetPrefix", &test::Object::GetPrefix);
    }
};

template <>
struct RecordBinding<test::Point> {
    static constexpr std::string_view kName = "Point";
    static void Bind(RecordBinder<test::Point>& b) {
        b.Field("X", &test::Point::X).Field("Y", &test::Point::Y).Method("Sum", &test::Point::Sum);
    }
};

// The counter behind Next is not bound, so templates see it only through the names Next returns.
// In Join, Rest takes whatever follows the separator, which leaves the separator as the one
// required argument.
template <>
struct RecordBinding<test::Builder> {
    static constexpr std::string_view kName = "Builder";
    static void Bind(RecordBinder<test::Builder>& b) {
        b.Field("GenerateText", &test::Builder::GenerateText)
            .Field("Objects", &test::Builder::Objects)
            .Field("Declarations", &test::Builder::Declarations)
            .Field("Meta", &test::Builder::Meta)
            .Method("GetDeclaration", &test::Builder::GetDeclaration)
            .Method("Next", &test::Builder::Next)
            .Method("AddObject", &test::Builder::AddObject)
            .Method("Describe", &test::Builder::Describe)
            .Method("Join",
                    [](const test::Builder&, const std::string& separator, Rest<std::string> parts) {
                        std::string out;
                        // The separator goes before each part but the first: "-" with "a" and "b"
                        // gives "a-b", and no parts give an empty text.
                        for (std::size_t i = 0; i < parts.items.size(); ++i)
                            out += (i ? separator : "") + parts.items[i];
                        return out;
                    })
            .Method("Explode", [](const test::Builder&, const std::string& why) -> Result<Value> {
                // The message is passed as an argument to "{}", so braces inside it are not read
                // as placeholders.
                return kodrun::fail(ErrorKind::InvalidInput, "{}", why);
            });
    }
};

}  // namespace kodrun::templating

namespace kodrun::templating::test {
namespace {

Builder MakeBuilder() {
    Builder b;
    b.GenerateText = "(* generated *)";
    // One entry for each alternative of MetaValue. The empty braces select std::monostate, which
    // prints as <no value> when asked for by name but as <nil> inside the printed map.
    b.Meta = {{"Programs", std::vector<std::string>{"Heating", "Lighting"}},
              {"Count", std::int64_t{2}},
              {"None", {}}};
    auto pump = std::make_shared<Declaration>(Declaration{"Pump", {{"a", "1"}, {"b", "2"}}});
    // The map gets its own copy, while the two objects below share the record held by pump.
    b.Declarations["Pump"] = *pump;
    b.Declarations["Boiler"] = Declaration{"Boiler", {}};
    b.Declarations["Empty"] = Declaration{};
    b.Objects.push_back(Object{"A:P1", "Pump", pump, nullptr});
    b.Objects.push_back(Object{"A:P2", std::nullopt, pump, nullptr});
    // Set only after both objects are in the vector, because a later push_back could move the
    // elements and leave the pointer behind. Returning the Builder keeps it valid, since moving a
    // vector hands over its storage; a copied Builder would still point into the original.
    b.Objects[1].Parent = &b.Objects[0];
    return b;
}

TEST(Binding, FieldsAndMethods) {
    const Builder builder = MakeBuilder();
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"{{.GenerateText}}", "(* generated *)"},
        {"{{range .Objects}}{{.GetPrefix}}|{{end}}", "A:P1.|A:P2.|"},
        {"{{(index .Objects 0).Declaration.Type}} {{(index .Objects 1).Parent.Prefix}}", "Pump A:P1"},
        {"{{with .GetDeclaration \"Pump\"}}{{.Type}} {{.Add 2 3}} {{.HasAttribute \"b\"}}{{end}}",
         "Pump 5 true"},
        {"{{.GetDeclaration \"Nope\"}} {{if .GetDeclaration \"Nope\"}}yes{{else}}no{{end}} {{.GetDeclaration "
         "nil}}",
         "<nil> no <nil>"},
        {"{{range $k, $d := .Declarations}}{{$k}}:{{$d.Type}},{{end}} {{.Declarations.Pump.Type}}",
         "Boiler:Boiler,Empty:,Pump:Pump, Pump"},
        // Empty pointers and optionals print as <nil>, like nil pointers do.
        {"{{range .Objects}}{{with .FunctionName}}{{.}}{{else}}none{{end}} {{.FunctionName}} {{end}}",
         "Pump Pump none <nil> "},
        {"{{.Declarations.Pump.Attributes}} {{index .Declarations.Pump.Attributes 1}}", "[a=1 b=2] b=2"},
        {"{{.Join \"-\" \"a\" \"b\"}} {{\"x\" | .Join \"-\" \"a\"}} [{{.Join \",\"}}]", "a-b a-x []"},
        {"{{.Describe (index .Objects 1)}}", "object A:P2"},
        {"{{$o := index .Objects 0}}{{eq $o (index .Objects 0)}} {{eq $o (index .Objects 1)}} {{eq $o nil}}",
         "true false false"},
        {"{{len .Objects}} {{(index .Objects 0).Declaration.GetGlobalStructType}}", "2 Pump_struct"},
        // Variants show their alternative.
        {"{{.Meta.Programs}} {{range .Meta.Programs}}<{{.}}>{{end}} {{.Meta.Count}} {{.Meta.None}} {{.Meta}}",
         "[Heating Lighting] <Heating><Lighting> 2 <no value> map[Count:2 None:<nil> Programs:[Heating "
         "Lighting]]"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(Render(text, ValueRef(builder)), want) << text;
}

TEST(Binding, RecordsPrintTheirFields) {
    // With %d the verb is applied to each field of the record in turn: X prints as 1, and Y, being
    // a double, gives the bad verb text.
    Point p{1, 2.5};
    // Methods are not part of the printed form.
    EXPECT_EQ(Render("{{.}} {{printf \"%+v %v %d\" . .X .}} {{.Sum}}", ValueRef(p)),
              "{1 2.5} {X:1 Y:2.5} 1 {1 %!d(float64=2.5)} 3.5");
}

TEST(Binding, MethodFaultsEndTheExecution) {
    // Const on purpose: the last row expects Next to be refused for a read-only record.
    const Builder builder = MakeBuilder();
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"{{.Explode \"boom\"}}",
         R"(template: t:1:2: executing "t" at <.Explode>: error calling Explode: boom)"},
        {"{{.Declarations.Empty.GetGlobalStructType}}",
         "error calling GetGlobalStructType: declaration without type"},
        {"{{.GetDeclaration 5}}",
         "error calling GetDeclaration: wrong type for value; expected string; got int"},
        {"{{.Describe .GenerateText}}", "wrong type for value; expected Object; got string"},
        {"{{.Describe (.GetDeclaration \"Pump\")}}",
         "wrong type for value; expected Object; got Declaration"},
        {"{{(index .Objects 0).Declaration.Add 1}}", "wrong number of args for Add: want 2 got 1"},
        {"{{.Join}}", "wrong number of args for Join: want at least 1 got 0"},
        {"{{.Missing}}", "can't evaluate field Missing in type Builder"},
        {"{{.GenerateText 1}}", "GenerateText has arguments but cannot be invoked as function"},
        {"{{(index .Objects 0).Parent.Prefix}}", "nil pointer evaluating *Object.Prefix"},
        {"{{.Next}}", "can't call Next: it changes a read-only Builder"},
    };
    // Only a fragment has to occur, since most rows leave out the position prefix that the first
    // row spells out.
    for (const auto& [text, want] : cases) {
        std::string got = Render(text, ValueRef(builder));
        EXPECT_NE(got.find(want), std::string::npos) << text << "\n got: " << got;
    }
}

TEST(Binding, MutableRecordsCanBeChanged) {
    Builder builder = MakeBuilder();
    // The actions run from left to right, so len sees the two objects of the fixture plus the one
    // just added, which makes 3.
    EXPECT_EQ(
        Render("{{.Next}} {{.Next}} {{(.AddObject \"C:3\").Prefix}} {{len .Objects}}", ValueRef(builder)),
        "n1 n2 C:3 3");
    // ValueRef refers to the caller's object, so the changes made by the template show up here.
    EXPECT_EQ(builder.generated, 2);
    EXPECT_EQ(builder.Objects.back().Prefix, "C:3");
}

TEST(Binding, ValuesCanOwnTheirRecords) {
    auto shared = std::make_shared<Builder>(MakeBuilder());
    Value owned = ValueOf(shared);
    Value copied = ToValue(MakeBuilder());
    // Drops the test's own handle before rendering, so the Builder lives on only through the
    // value. The other value was made from a temporary that is already gone.
    shared.reset();
    EXPECT_EQ(Render("{{.GenerateText}} {{.Next}}", owned), "(* generated *) n1");
    EXPECT_EQ(Render("{{len .Objects}}", copied), "2");
    EXPECT_EQ(Render("{{.b.GenerateText}}", Value::Map({{"b", copied}})), "(* generated *)");
}

}  // namespace
}  // namespace kodrun::templating::test

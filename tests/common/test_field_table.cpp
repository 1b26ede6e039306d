// One field table read from YAML and written and read as JSON: keys, names, omission and the file rules.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json_fields.hpp"
#include "common/yaml_fields.hpp"

namespace kodrun::sample {
namespace {

// Serves as the nested record; Hidden is there to be listed in the table without taking part in
// reading or writing.
struct Point {
    std::string Name;
    int64_t Size = 0;
    bool Hidden = false;
};

// Has no reader or check of its own, which keeps the JSON reading test down to plain fields and a
// nested list.
struct Hall {
    std::string Title;
    std::vector<Point> Points;
};

// Holds one member for each shape a table handles: text, list of records, map, optional, and a
// number with its own reader.
struct Plant {
    std::string Title;
    std::vector<Point> Points;
    std::map<std::string, int64_t> Counts;
    std::optional<std::string> Note;
    int64_t Limit = 0;
};

// Takes the place of the ordinary read for this field. It uses the title in its error, so the
// title must already be read: "title: T" with "limit: -1" gives "limit of 'T' is negative".
// Throwing at the child node is what adds the line number.
void ReadLimit(const YAML::Node& node, Plant& plant) {
    yaml::Get(node, "limit", plant.Limit);
    if (plant.Limit < 0)
        yaml::Throw(yaml::Child(node, "limit"), "limit of '" + plant.Title + "' is negative");
}

// Judges the decoded record and not a single node. It throws DecodeError directly, so its message
// carries no line number.
void RefuseTitle(const YAML::Node&, const Plant& plant) {
    if (plant.Title == "refused") throw yaml::DecodeError("refused by the check");
}

// MustBeMapping supplies the words "a point" for the error. Size is read from "size" but written
// as "Size", and is omitted at 0. Hidden is neither read nor written.
constexpr auto Fields(fields::For<Point>) {
    return std::make_tuple(fields::MustBeMapping{"a point"}, fields::Always("name", &Point::Name),
                           fields::OmitEmpty("size", &Point::Size).InJson("Size"),
                           fields::Shown("Hidden", &Point::Hidden));
}

// The order here is the JSON key order and also the reading order, so "title" has to stay ahead of
// "limit", whose reader uses it. Named changes the name given to visitors, not the key in the
// files.
constexpr auto Fields(fields::For<Plant>) {
    return std::make_tuple(
        fields::Always("title", &Plant::Title).Named("Heading"), fields::OmitEmpty("points", &Plant::Points),
        fields::OmitEmpty("counts", &Plant::Counts), fields::Always("note", &Plant::Note),
        fields::Always("limit", &Plant::Limit).ReadBy(ReadLimit), fields::CheckedBy<Plant>{RefuseTitle});
}

constexpr auto Fields(fields::For<Hall>) {
    return std::make_tuple(fields::Always("title", &Hall::Title), fields::Always("points", &Hall::Points));
}

struct Sign {
    std::string Text;
};

// "label" is a second key for reading only; writing uses "text".
constexpr auto Fields(fields::For<Sign>) {
    return std::make_tuple(fields::Always("text", &Sign::Text).AlsoKey("label"));
}

Result<Plant> Read(const std::string& text) {
    return yaml::Decode<Plant>(text, "p.yaml", yaml::DecodeRecord<Plant>);
}

TEST(FieldTable, YamlReadsByKeyAndJsonWritesInTableOrder) {
    // The counts are given as b, a and come out as a, b, because a std::map sorts them. Point B
    // has no size, so its JSON holds the name alone.
    auto plant = Read(
        "title: Hall\npoints:\n  - {name: A, size: 3, Hidden: true}\n  - {name: B}\n"
        "counts: {b: 2, a: 1}\nlimit: 7\nnote: ~\n");
    ASSERT_TRUE(plant) << plant.error().text;
    // The file says "Hidden: true", yet the member keeps its default, since a Shown field is not
    // read.
    EXPECT_FALSE(plant->Points[0].Hidden);
    EXPECT_FALSE(plant->Note);
    EXPECT_EQ(plant->Limit, 7);
    EXPECT_EQ(json_fields::ToJson(*plant).dump(),
              R"({"title":"Hall","points":[{"name":"A","Size":3},{"name":"B"}],"counts":{"a":1,"b":2},)"
              R"("note":null,"limit":7})");
    // An empty list and map are omitted, but an unset note is written as null and the limit as 0,
    // since both are marked Always.
    EXPECT_EQ(json_fields::ToJson(Plant{}).dump(), R"({"title":"","note":null,"limit":0})");

    std::vector<std::string> names;
    // Visiting yields only the fields: the check at the end of the Plant table gives no name.
    fields::VisitFields<Plant>([&](const auto& field) { names.push_back(field.Name()); });
    EXPECT_EQ(names, (std::vector<std::string>{"Heading", "Points", "Counts", "Note", "Limit"}));
}

TEST(FieldTable, ASecondKeyIsReadWhenTheFirstIsNotGivenAndNeverWritten) {
    struct Case {
        std::string file;
        std::string text;  // or the error
    };
    // The first key wins when both have a value. A null counts as not given, so "{text: ~, label:
    // b}" yields "b". An error names the key that was actually read, here "label".
    const Case cases[] = {
        {"{text: a}", "a"},
        {"{label: b}", "b"},
        {"{text: a, label: b}", "a"},
        {"{text: ~, label: b}", "b"},
        {"{}", ""},
        {"{label: [b]}", "'line 1: cannot read key 'label' as text' in file 's.yaml'"},
    };
    for (const Case& c : cases) {
        auto sign = yaml::Decode<Sign>(c.file, "s.yaml", yaml::DecodeRecord<Sign>);
        EXPECT_EQ(sign ? sign->Text : sign.error().text, c.text) << c.file;
        if (sign) {
            EXPECT_EQ(json_fields::ToJson(*sign).dump(), R"({"text":")" + c.text + R"("})") << c.file;
        }
    }
}

TEST(FieldTable, FileRulesNameTheirRecordKeyAndLine) {
    struct Case {
        const char* text;
        const char* expected_error;
    };
    const Case cases[] = {
        {"points: [text]\n", "line 1: cannot read a point from a value that is not a mapping"},
        {"points: [~]\n", "line 1: cannot read a point from a value that is not a mapping"},
        {"points: {a: 1}\n", "line 1: cannot read key 'points' as a list"},
        {"counts: [1]\n", "line 1: cannot read counts as a mapping"},
        {"counts: {a: many}\n", "line 1: cannot read 'many' as integer for key 'counts'"},
        {"title: T\nlimit: -1\n", "line 2: limit of 'T' is negative"},
        {"title: refused\n", "refused by the check"},
        {"- a\n", "line 1: cannot read key 'title' from a value that is not a mapping"},
    };
    for (const auto& c : cases) {
        auto plant = Read(c.text);
        ASSERT_FALSE(plant) << c.text;
        EXPECT_EQ(plant.error().text, std::string("'") + c.expected_error + "' in file 'p.yaml'") << c.text;
    }
}

// JSON decoding continues after a bad value and reports only the first one. The number given as a
// name fails as 'points[0].name'; the bad "Size" of the second point is not mentioned.
TEST(FieldTable, JsonReadsWhatItCanAndNamesTheFirstKeyItCannot) {
    Hall plant;
    auto decoded = json_fields::DecodeDocument(
        R"({"title":"Hall","points":[{"name":1},{"name":"B","Size":"x"}]})", plant);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().text, "cannot read key 'points[0].name' as text");
    // The record keeps what could be read even though the call failed: the title, both points and
    // the second point's name.
    EXPECT_EQ(plant.Title, "Hall");
    ASSERT_EQ(plant.Points.size(), 2u);
    EXPECT_EQ(plant.Points[1].Name, "B");
}

}  // namespace
}  // namespace kodrun::sample

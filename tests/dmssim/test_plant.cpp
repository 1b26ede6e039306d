// The plant file form and the path tree it spans.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "kodrunx-dms-sim/plant.hpp"
#include "sim_fixture.hpp"

namespace kodrun::dmssim {
namespace {

// Despite its name it does not stop the test: a parse error is recorded as a failure and an empty
// plant is returned.
Plant ParseOrDie(const std::string& text) {
    auto plant = Plant::Parse(text);
    EXPECT_TRUE(plant) << plant.error().text;
    return plant ? std::move(*plant) : Plant();
}

// A bare value takes its type from its JSON kind, and null gives an empty type. A stated type of
// "int" turns 12.0 into the integer 12, but 12.7 keeps its fraction and stays a float. An object
// used as a value has to sit under "value", as in A:Wrapped.
TEST(Plant, BareValuesAndRecordsGiveValueNameAndType) {
    const Plant plant = ParseOrDie(R"({
        "A:Text": "x", "A:Flag": true, "A:Count": 3, "A:Level": 2.5, "A:None": null, "A:List": [1],
        "A:Obj": {"value": "Pump", "name": "Pump 1", "accType": "rw"},
        "A:Twelve": {"value": 12.0, "type": "int"}, "A:Odd": {"value": 12.7, "type": "int"},
        "A:Wrapped": {"value": {"k": 1}}})");
    const struct {
        const char* path;
        Json value;
        const char* type;
    } cases[] = {
        {"A:Text", "x", "string"},   {"A:Flag", true, "bool"},
        {"A:Count", 3, "int"},       {"A:Level", 2.5, "double"},
        {"A:None", nullptr, ""},     {"A:List", Json::array({1}), "json"},
        {"A:Obj", "Pump", "string"}, {"A:Twelve", 12, "int"},
        {"A:Odd", 12.7, "int"},      {"A:Wrapped", Json{{"k", 1}}, "json"},
    };
    for (const auto& c : cases) {
        const Point* point = plant.Find(c.path);
        ASSERT_NE(point, nullptr) << c.path;
        EXPECT_EQ(point->Value, c.value) << c.path;
        // The JSON library treats 12 and 12.0 as equal, so the comparison above cannot tell them
        // apart and the number kind is checked separately.
        EXPECT_EQ(point->Value.is_number_float(), c.value.is_number_float()) << c.path;  // 12, not 12.0
        EXPECT_EQ(point->Type, c.type) << c.path;
    }
    EXPECT_EQ(plant.Find("A:Obj")->Name, "Pump 1");
    EXPECT_EQ(plant.Find("A:Obj")->AccessType(), "rw");
    // Without an accType the access type falls back to the value type, here "string"; A:Obj states
    // "rw" and keeps it.
    EXPECT_EQ(plant.Find("A:Text")->AccessType(), "string");
}

// Messages are compared in full where the plant code words them itself, including the point and
// the key at issue.
TEST(Plant, RejectsWhatIsNotAPlant) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"[1]", "not a JSON object of path -> point"},
        {R"({"A:B": {"value": 1, "unit": "m"}})", "point 'A:B': unknown key 'unit'"},
        {R"({"A:B": {"value": 1, "name": 5}})", "point 'A:B': 'name' must be a text"},
    };
    for (const auto& c : cases) {
        auto plant = Plant::Parse(c.text);
        ASSERT_FALSE(plant) << c.text;
        EXPECT_EQ(plant.error().text, c.error);
    }
    // What follows the prefix is the JSON library's own wording, so just the start is compared.
    EXPECT_EQ(Plant::Parse("{").error().text.rfind("not JSON: ", 0), 0u);
}

// A point is dumped as a bare value when nothing else needs saying. A name forces the record form,
// and so does an object value: written bare, {"k":1} would be read as a record with the unknown
// key 'k'.
TEST(Plant, DumpReadsBackToTheSamePlantAndStaysShort) {
    const std::string text =
        "{\n"
        R"(  "A:Count": 3,)"
        "\n"
        R"(  "A:Level": {"value": 2.0, "type": "int"},)"
        "\n"
        R"(  "A:Obj": {"value": "Pump", "name": "Pump 1"},)"
        "\n"
        R"(  "A:Wrapped": {"value": {"k": 1}})"
        "\n"
        "}\n";
    const Plant plant = ParseOrDie(text);
    // 2.0 typed "int" became the integer 2, whose type goes without saying.
    EXPECT_EQ(plant.Dump(),
              "{\n"
              R"(  "A:Count": 3,)"
              "\n"
              R"(  "A:Level": 2,)"
              "\n"
              R"(  "A:Obj": {"value":"Pump","name":"Pump 1"},)"
              "\n"
              R"(  "A:Wrapped": {"value":{"k":1}})"
              "\n"
              "}\n");
    // Dumping what was read back has to give the same text, so repeated saves do not alter the
    // file.
    EXPECT_EQ(ParseOrDie(plant.Dump()).Dump(), plant.Dump());
}

// The second write has to replace the first, not add to it: one point is left, and it is A:C. No
// .tmp file may remain beside the target.
TEST(Plant, WriteReplacesTheFileAndLoadNamesItOnError) {
    test::TempFolder folder;
    const auto file = folder / "plant.json";
    ASSERT_TRUE(Plant::Write(file, R"({"A:B": 1})"));
    ASSERT_TRUE(Plant::Write(file, R"({"A:C": 2})"));
    auto loaded = Plant::Load(file);
    ASSERT_TRUE(loaded) << loaded.error().text;
    EXPECT_EQ(loaded->Size(), 1u);
    EXPECT_NE(loaded->Find("A:C"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder / "plant.json.tmp"));

    // The temporary stream closes at the end of this statement, so the text is on disk before Load
    // opens the file.
    std::ofstream(file) << "[]";
    auto broken = Plant::Load(file);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().text, "plant file '" + file.string() + "': not a JSON object of path -> point");
}

// In byte order '!' and '0' come before ':', so P:Pump1!x and P:Pump10:Out sort between P:Pump1
// and P:Pump1:Out. A walk over sorted paths that stopped at the first path outside the subtree
// would miss P:Pump1:Out.
TEST(Plant, ASubtreeIsThePathAndWhatLiesBelowItOnly) {
    const Plant plant = ParseOrDie(R"({"P:Pump1": 1, "P:Pump1:Out": 2, "P:Pump1!x": 3, "P:Pump10:Out": 4,
                                       "P:Pump2:Out": 5, "Q": 6})");
    const auto subtree = [&](const std::string& path) {
        std::vector<std::string> paths;
        plant.VisitSubtree(path, [&](const std::string& p, const Point&) { paths.push_back(p); });
        return paths;
    };
    using Paths = std::vector<std::string>;
    EXPECT_EQ(subtree("P:Pump1"), (Paths{"P:Pump1", "P:Pump1:Out"}));
    EXPECT_EQ(subtree("P:Pump2"), (Paths{"P:Pump2:Out"}));
    EXPECT_EQ(subtree("P"), (Paths{"P:Pump1", "P:Pump1!x", "P:Pump10:Out", "P:Pump1:Out", "P:Pump2:Out"}));
    // The empty path is the root, so the six points are visited, Q included.
    EXPECT_EQ(subtree("").size(), 6u);
    // P:Pump is a textual prefix of several paths but not a whole segment of one, so it is no
    // node.
    EXPECT_TRUE(subtree("P:Pump").empty());

    // P:Pump2 has no point of its own; it exists because P:Pump2:Out lies below it.
    EXPECT_TRUE(plant.Exists("P:Pump2"));  // inner node
    EXPECT_TRUE(plant.HasChildren("P:Pump2"));
    EXPECT_FALSE(plant.HasChildren("P:Pump2:Out"));
    EXPECT_FALSE(plant.Exists("P:Pump"));
    EXPECT_TRUE(plant.Exists(""));
}

}  // namespace
}  // namespace kodrun::dmssim

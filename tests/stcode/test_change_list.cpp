/*
 * Checks how differences between two generations are found and reported. CompareModbusMapping sets
 * the text of the earlier mapping file against the current points, matching them by path, and
 * returns one change for each path that differs. ChangeList gathers such changes and turns them
 * into a one-line summary and a JSON document. The earlier file text is made from points through
 * their JSON conversion, so the tests follow the format the points are written in.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "stcode/change_list.hpp"
#include "stcode/modbus_mapping_changes.hpp"

namespace kodrun::stcode {
namespace {

// All points share one ip, so two points with the same name differ only in what a test sets.
dms::ModBusPoint Point(const std::string& name, uint64_t address, const std::string& type = "Register16") {
    dms::ModBusPoint point;
    point.AKSName = name;
    point.MB_address = address;
    point.MB_type = type;
    point.MB_ip = "10.0.0.2";
    return point;
}

// The mapping file the last generation wrote for these points.
std::string MappingFile(const std::vector<dms::ModBusPoint>& points) {
    // The ordered JSON type keeps keys in the order they were written, and dump without arguments
    // puts no spaces between them. The text replacements in a later test rely on this compact
    // form.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const dms::ModBusPoint& point : points) list.push_back(point);
    return list.dump() + "\n";
}

// Points are matched by name and not by position. Inserting Fault at address 1 pushes Speed from 1
// to 2 and the second Cmd from 2 to 3, which counts as one added and two moved, not as three new
// points.
TEST(ModbusMappingChanges, AddressesAddedRemovedMovedOrRetyped) {
    const std::vector<dms::ModBusPoint> earlier = {
        Point("Heating:Pump1:Cmd", 0), Point("Heating:Pump1:Speed", 1), Point("Heating:Pump2:Cmd", 2)};
    struct Case {
        std::string name;
        std::vector<dms::ModBusPoint> now;
        std::string summary;
        std::string detail;  // of the first change: "<name> <item>: <from> -> <to>"
    };
    // A new address counts as moved, while a new type at the same address counts as changed.
    const Case cases[] = {
        {"same", earlier, "nothing changed", ""},
        {"one inserted, the rest moved",
         {Point("Heating:Pump1:Cmd", 0), Point("Heating:Pump1:Fault", 1), Point("Heating:Pump1:Speed", 2),
          Point("Heating:Pump2:Cmd", 3)},
         "1 Modbus address added, 2 Modbus addresses moved",
         ""},
        {"one removed",
         {Point("Heating:Pump1:Cmd", 0), Point("Heating:Pump1:Speed", 1)},
         "1 Modbus address removed",
         ""},
        {"moved",
         {Point("Heating:Pump1:Cmd", 0), Point("Heating:Pump1:Speed", 7), Point("Heating:Pump2:Cmd", 2)},
         "1 Modbus address moved",
         "Heating:Pump1:Speed address: 1 -> 7"},
        {"type only",
         {Point("Heating:Pump1:Cmd", 0), Point("Heating:Pump1:Speed", 1, "RegisterFloat"),
          Point("Heating:Pump2:Cmd", 2)},
         "1 Modbus address changed",
         "Heating:Pump1:Speed type: Register16 -> RegisterFloat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto changes = CompareModbusMapping("PLC1", MappingFile(earlier), c.now);
        ASSERT_TRUE(changes) << changes.error().text;
        ChangeList list;
        list.Add(*changes);
        EXPECT_EQ(list.Summary(), c.summary);
        // Only cases with exactly one change and one detail spell it out; the others are judged by
        // their summary alone.
        if (c.detail.empty()) continue;
        ASSERT_EQ(changes->size(), 1u);
        const Change& change = (*changes)[0];
        EXPECT_EQ(change.Application, "PLC1");
        ASSERT_EQ(change.Details.size(), 1u);
        EXPECT_EQ(change.Name + " " + change.Details[0].Item + ": " + change.Details[0].From + " -> " +
                      change.Details[0].To,
                  c.detail);
    }
}

// Flattens each change to a line such as "PLC1 A:y moved address:1>6", so whole results, order
// included, can be compared and a mismatch is readable.
std::vector<std::string> Rendered(const std::vector<Change>& changes) {
    std::vector<std::string> lines;
    for (const Change& change : changes) {
        std::string line = change.Application + " " + change.Name + " " + ActionName(change.Action);
        for (const ChangeDetail& detail : change.Details)
            line += " " + detail.Item + ":" + detail.From + ">" + detail.To;
        lines.push_back(line);
    }
    return lines;
}

// The usual file is read by the plain reader, a file in another form by the library's: the changes are
// the same, repeated paths (the last stands) and points left as they were included.
TEST(ModbusMappingChanges, EarlierFileReadEitherWayGivesTheSameChanges) {
    // A:x appears twice and its last address 5 equals the current one, so it must not be reported.
    // In the current points A:y is also repeated, and its last address 6 gives the move from 1 to
    // 6.
    std::vector<dms::ModBusPoint> earlier = {Point("A:x", 0), Point("A:y", 1), Point("A:x", 5),
                                             Point("A:z", 2, "Coil"), Point("A:same", 9)};
    // Puts a fractional number into the file, which both readers have to get past; the change
    // expected for A:z names only its ip.
    earlier[3].MB_diff = 0.5f;
    std::vector<dms::ModBusPoint> now = {Point("A:x", 5), Point("A:y", 3),         Point("A:w", 4),
                                         Point("A:y", 6), Point("A:z", 2, "Coil"), Point("A:same", 9)};
    now[4].MB_ip = "10.0.0.3";
    const std::string plain = MappingFile(earlier);
    std::string escaped = plain;
    escaped.replace(escaped.find("\"A:y\""), 5, "\"A:\\u0079\"");
    std::string floating = plain;
    // Writes the address of A:y as 1.0, which must still count as 1. The comma in the searched
    // text keeps longer numbers starting with 1 from matching.
    floating.replace(floating.find("\"mb_address\":1,"), 15, "\"mb_address\":1.0,");
    auto expected = CompareModbusMapping("PLC1", plain, now);
    ASSERT_TRUE(expected) << expected.error().text;
    EXPECT_EQ(Rendered(*expected), (std::vector<std::string>{"PLC1 A:w added", "PLC1 A:y moved address:1>6",
                                                             "PLC1 A:z changed ip:10.0.0.2>10.0.0.3"}));
    for (const std::string& other : {escaped, floating}) {
        auto changes = CompareModbusMapping("PLC1", other, now);
        ASSERT_TRUE(changes) << other;
        EXPECT_EQ(Rendered(*changes), Rendered(*expected)) << other;
    }
}

TEST(ModbusMappingChanges, NoEarlierFileAddsEveryPointAndAnUnreadableOneIsAnError) {
    // Empty text stands for no earlier file and is not a parse error.
    auto first = CompareModbusMapping("PLC1", "", {Point("A:x", 0), Point("A:y", 1)});
    ASSERT_TRUE(first);
    ChangeList list;
    list.Add(*first);
    EXPECT_EQ(list.Summary(), "2 Modbus addresses added");
    // Three ways to be unreadable: an object instead of a list, an address given as text, and text
    // that is not JSON.
    for (const char* bad : {"{\"mb_address\":1}\n", "[{\"mb_address\":\"x\"}]", "not json"}) {
        auto changes = CompareModbusMapping("PLC1", bad, {});
        ASSERT_FALSE(changes) << bad;
        EXPECT_TRUE(changes.error().text.starts_with("the earlier modbus mapping file"))
            << changes.error().text;
    }
}

TEST(ChangeList, SummaryCountsByKindThenActionAndTheListKeepsEveryChange) {
    ChangeList list;
    EXPECT_EQ(list.Summary(), "nothing changed");
    EXPECT_EQ(list.ToJson().dump(), R"({"summary":"nothing changed","changes":[]})");
    // Added first but expected last in the summary, which orders by kind, while the JSON list
    // keeps the order of adding.
    list.Add(Change{ChangeKind::ModbusAddress, ChangeAction::Moved, "PLC1", "A:x", {{"address", "1", "2"}}});
    list.Add(Change{ChangeKind::Program, ChangeAction::Changed, "PLC1", "Normal", {{"body", "", ""}}});
    list.Add(Change{ChangeKind::Variable, ChangeAction::Added, "PLC1", "Heating.Pump3", {}});
    list.Add(Change{ChangeKind::Program, ChangeAction::Changed, "PLC1", "Fast", {}});
    list.Add(Change{ChangeKind::Library, ChangeAction::Added, "PLC1", "L, 1.0.0 (X)", {}});
    EXPECT_EQ(list.Summary(),
              "2 programs changed, 1 variable added, 1 library added, 1 Modbus address moved");
    const nlohmann::ordered_json json = list.ToJson();
    ASSERT_EQ(json["changes"].size(), 5u);
    EXPECT_EQ(
        json["changes"][0].dump(),
        R"({"kind":"modbusAddress","change":"moved","application":"PLC1","name":"A:x","details":[{"item":"address","from":"1","to":"2"}]})");
    // A detail with empty from and to keeps just its item in the JSON.
    EXPECT_EQ(json["changes"][1]["details"].dump(), R"([{"item":"body"}])");
    // A change without details has no details key at all, rather than an empty list.
    EXPECT_FALSE(json["changes"][2].contains("details"));
}

}  // namespace
}  // namespace kodrun::stcode

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "stcode/change_list.hpp"
#include "stcode/modbus_mapping_changes.hpp"

namespace kodrun::stcode {
namespace {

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
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const dms::ModBusPoint& point : points) list.push_back(point);
    return list.dump() + "\n";
}

TEST(ModbusMappingChanges, AddressesAddedRemovedMovedOrRetyped) {
    const std::vector<dms::ModBusPoint> earlier = {
        Point("Heating:Pump1:Cmd", 0), Point("Heating:Pump1:Speed", 1), Point("Heating:Pump2:Cmd", 2)};
    struct Case {
        std::string name;
        std::vector<dms::ModBusPoint> now;
        std::string summary;
        std::string detail;  // of the first change: "<name> <item>: <from> -> <to>"
    };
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

TEST(ModbusMappingChanges, NoEarlierFileAddsEveryPointAndAnUnreadableOneIsAnError) {
    auto first = CompareModbusMapping("PLC1", "", {Point("A:x", 0), Point("A:y", 1)});
    ASSERT_TRUE(first);
    ChangeList list;
    list.Add(*first);
    EXPECT_EQ(list.Summary(), "2 Modbus addresses added");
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
    EXPECT_EQ(json["changes"][1]["details"].dump(), R"([{"item":"body"}])");
    EXPECT_FALSE(json["changes"][2].contains("details"));
}

}  // namespace
}  // namespace kodrun::stcode

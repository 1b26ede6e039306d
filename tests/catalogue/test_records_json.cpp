// The JSON shape of every record: key order, omitted keys, nulls, "Description" with a capital.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "catalogue/platforms.hpp"
#include "catalogue/plc_definition.hpp"
#include "catalogue/plc_general.hpp"
#include "catalogue/plc_type.hpp"
#include "catalogue/protocols.hpp"

namespace kodrun::catalogue {
namespace {

// ordered_json keeps keys in the order they were inserted, while the default json type sorts them.
// Only with the ordered type can a comparison of the dumped text check the key order.
template <typename T>
std::string Dump(const T& record) {
    return nlohmann::ordered_json(record).dump();
}

// Fills the fields with values that differ from their defaults, so a dropped or swapped field
// shows in the output. The second application has an empty delimiter on purpose, to show that this
// key is then left out.
PLCGeneral FullGeneral() {
    PLCGeneral general;
    general.Platform = "CODESYS";
    general.Name = "PLC1";
    general.Applications = {{"App1", "Plant:"}, {"App2", ""}};
    general.Description = "demo";
    general.IP = "10.0.0.5";
    general.Subnet = "255.255.255.0";
    general.Gateway = "10.0.0.1";
    general.Port = 1217;
    general.PLCType = "DemoControl S";
    general.Protocol = "Modbus";
    general.LibraryName = "Lib";
    general.LibraryVendor = "Vendor";
    general.LibraryVersion = "1.2.3";
    general.Source = {"json", "http://dms:9020"};
    return general;
}

// The whole text is compared, so renaming, moving or omitting one key fails the test. The port
// must appear as a number without quotes.
TEST(RecordsJson, PLCGeneralKeepsRecordOrderAndCapitalDescription) {
    EXPECT_EQ(Dump(FullGeneral()),
              R"({"platform":"CODESYS","name":"PLC1","applications":[{"name":"App1","delimiter":"Plant:"},)"
              R"({"name":"App2"}],"Description":"demo","ip":"10.0.0.5","subnet":"255.255.255.0",)"
              R"("gateway":"10.0.0.1","port":1217,"plcType":"DemoControl S","protocol":"Modbus",)"
              R"("libraryName":"Lib","libraryVendor":"Vendor","libraryVersion":"1.2.3",)"
              R"("source":{"apiType":"json","endpoint":"http://dms:9020"}})");
}

// Empty texts, port 0 and the empty source are still written; only the empty application list
// disappears.
TEST(RecordsJson, EmptyPLCGeneralLeavesOutOnlyApplications) {
    EXPECT_EQ(Dump(PLCGeneral{}),
              R"({"platform":"","name":"","Description":"","ip":"","subnet":"","gateway":"","port":0,)"
              R"("plcType":"","protocol":"","libraryName":"","libraryVendor":"","libraryVersion":"",)"
              R"("source":{"apiType":"","endpoint":""}})");
    // An application follows the opposite rule and drops its empty fields, which leaves an empty
    // object.
    EXPECT_EQ(Dump(Application{}), "{}");
}

TEST(RecordsJson, DefinitionWithoutTasksWritesOnlyGeneral) {
    PLCDefinition definition;
    definition.General.Platform = "CODESYS";
    const auto json = nlohmann::ordered_json(definition);
    // A size of 1 proves that both "tasks" and "plcTasks" are absent when they are empty, without
    // naming them.
    EXPECT_EQ(json.size(), 1u);
    EXPECT_TRUE(json.contains("general"));
}

TEST(RecordsJson, DefinitionWritesTasksByValueAndTaskListsByAscendingKey) {
    // The values follow the member order: name, description, priority, cycle, kind of task,
    // programs. With nullopt as its kind, this task is written without the "kindOfTask" key,
    // unlike the idle task.
    auto fast = std::make_shared<PLCTask>(PLCTask{"Fast", "quick", 1, "10ms", std::nullopt, {}});
    fast->Programs.push_back(std::make_shared<PLCProgram>(PLCProgram{"Heating", "hot", "st"}));
    auto idle = std::make_shared<PLCTask>(PLCTask{"Idle", "", 31, "0ms", "Freewheeling", {}});

    PLCDefinition definition;
    // The same task objects are also put in the lists below. JSON has no references, so each place
    // writes the full task again.
    definition.Tasks = {fast, idle};
    // Byte order: capitals before lower case.
    definition.PLCTaskLists["beta"] = {fast};
    definition.PLCTaskLists["Alpha"] = {idle};
    // An empty list under a name is written as [], although an empty map of lists would leave out
    // "plcTasks" altogether.
    definition.PLCTaskLists["alpha"] = {};

    const auto json = nlohmann::ordered_json(definition);
    const std::string fast_json = R"({"name":"Fast","Description":"quick","priority":1,"cycle":"10ms",)"
                                  R"("programs":[{"name":"Heating","Description":"hot","language":"st"}]})";
    const std::string idle_json =
        R"({"name":"Idle","Description":"","priority":31,"cycle":"0ms","kindOfTask":"Freewheeling","programs":[]})";
    // The document is const, and reading a key that does not exist from a const json is undefined,
    // so these keys must be present.
    EXPECT_EQ(json["tasks"].dump(), "[" + fast_json + "," + idle_json + "]");
    EXPECT_EQ(json["plcTasks"].dump(),
              R"({"Alpha":[)" + idle_json + R"(],"alpha":[],"beta":[)" + fast_json + "]}");
}

// Here absence is written as null and the key stays, whereas a task's missing kind or a protocol's
// empty field drops the key.
TEST(RecordsJson, PLCWritesEveryOptionalFieldAsNullWhenAbsent) {
    PLC plc;
    plc.Name = "S1";
    plc.Vendor = "Demo";
    EXPECT_EQ(Dump(plc),
              R"({"name":"S1","vendor":"Demo","template":null,"solutionTemplate":null,)"
              R"("versionVisualStudio":null,"deviceID":null,"deviceType":null,"deviceVersion":null,)"
              R"("codesysPath":null,"codesysProfile":null,"persistenceMode":null,"multiApplication":null})");

    plc.Template = "t.project";
    // Empty text and false are values, not absence: they must come out as "" and false. Only an
    // unset optional gives null.
    plc.CodesysPath = "";
    plc.MultiApplication = false;
    const auto json = nlohmann::ordered_json(plc);
    EXPECT_EQ(json["template"], "t.project");
    EXPECT_EQ(json["codesysPath"], "");
    EXPECT_EQ(json["multiApplication"], false);

    PLC second;
    second.Name = "S2";
    // The PLCs form a list and not a map, so they keep the order in which they were given.
    const auto types = nlohmann::ordered_json(PLCType{{plc, second}});
    ASSERT_EQ(types["plcs"].size(), 2u);
    EXPECT_EQ(types["plcs"][0]["name"], "S1");
    EXPECT_EQ(types["plcs"][1]["name"], "S2");
}

// An item at its defaults writes nothing, not even its port: 0 counts as empty here, unlike in the
// general record.
TEST(RecordsJson, ProtocolsLeaveOutEmptyFieldsAndSortByName) {
    EXPECT_EQ(Dump(ProtocolItem{}), "{}");

    ProtocolItem modbus{"ModbusServer", "server", 502, Task{"ModbusTask", 20, "50ms", std::nullopt}};
    EXPECT_EQ(Dump(modbus), R"({"programTemplate":"ModbusServer","description":"server","port":502,)"
                            R"("task":{"name":"ModbusTask","priority":20,"cycle":"50ms"}})");
    // A task does write priority 0 and an empty cycle; only its kind is optional.
    EXPECT_EQ(Dump(Task{"T", 0, "", "Cyclic"}),
              R"({"name":"T","priority":0,"cycle":"","kindOfTask":"Cyclic"})");

    PlatformProtocols protocols;
    // The empty item must remain as {} under its name, otherwise the protocol itself would be lost
    // from the output. "Modbus" precedes "none" because capitals sort first by byte value.
    protocols.Items["none"] = ProtocolItem{};
    protocols.Items["Modbus"] = ProtocolItem{std::nullopt, "", 502, std::nullopt};
    EXPECT_EQ(Dump(protocols), R"({"Modbus":{"port":502},"none":{}})");
    EXPECT_EQ(Dump(PlatformProtocols{}), "{}");
}

// An empty description and an empty platform list are both written, so a reader finds these keys
// in either case.
TEST(RecordsJson, PlatformsWriteEveryItem) {
    Platforms platforms{{{"CODESYS", "main"}, {"ORVEL", ""}}};
    EXPECT_EQ(Dump(platforms),
              R"({"platforms":[{"name":"CODESYS","description":"main"},{"name":"ORVEL","description":""}]})");
    EXPECT_EQ(Dump(Platforms{}), R"({"platforms":[]})");
}

}  // namespace
}  // namespace kodrun::catalogue

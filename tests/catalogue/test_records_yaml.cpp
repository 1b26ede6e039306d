// Reading the records from YAML, and their small read operations.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "catalogue/platforms.hpp"
#include "catalogue/plc_definition.hpp"
#include "catalogue/plc_type.hpp"
#include "catalogue/protocols.hpp"
#include "common/yaml_read.hpp"

namespace kodrun::catalogue {
namespace {

// The record type is deduced from the decoder's return type, so a test passes only the text and
// the function. The fixed name "x.yaml" is what the error texts below quote as the file.
template <typename T>
Result<T> Read(const std::string& text, T (*decode)(const YAML::Node&)) {
    return yaml::Decode<T>(text, "x.yaml", decode);
}

TEST(RecordsYaml, DefinitionReadsEveryField) {
    // The address and "1.2.3" stand without quotes and must still arrive as text. "Plant:" is
    // quoted because a bare colon at the end could be taken for a mapping key.
    auto definition = Read(R"(
general:
  platform: CODESYS
  name: PLC1
  applications: [{name: App1, delimiter: "Plant:"}]
  description: demo
  ip: 10.0.0.5
  subnet: 255.255.255.0
  gateway: 10.0.0.1
  port: 1217
  plcType: S1
  protocol: Modbus
  libraryName: Lib
  libraryVendor: Vendor
  libraryVersion: 1.2.3
  source: {apiType: json, endpoint: "http://dms"}
tasks:
  - name: Fast
    description: quick
    priority: 1
    cycle: 10ms
    kindOfTask: Cyclic
    programs:
      - {name: Heating, description: hot, language: st}
      - {name: Cooling, language: st}
plcTasks:
  App1:
    - {name: Own, cycle: 1s}
)",
                           DecodePLCDefinition);
    ASSERT_TRUE(definition) << definition.error().text;
    const auto& general = definition->General;
    EXPECT_EQ(general.Platform, "CODESYS");
    ASSERT_EQ(general.Applications.size(), 1u);
    EXPECT_EQ(general.Applications[0].Delimiter, "Plant:");
    // The YAML key is lower case "description", while the JSON form of the same field is
    // "Description".
    EXPECT_EQ(general.Description, "demo");
    EXPECT_EQ(general.Port, 1217);
    EXPECT_EQ(general.LibraryVersion, "1.2.3");
    EXPECT_EQ(general.Source.Endpoint, "http://dms");

    // Tasks and programs are held through pointers, so the size is asserted before an element is
    // dereferenced.
    ASSERT_EQ(definition->Tasks.size(), 1u);
    const auto& fast = *definition->Tasks[0];
    EXPECT_EQ(fast.Priority, 1);
    EXPECT_EQ(fast.Cycle, "10ms");
    EXPECT_EQ(fast.KindOfTask, "Cyclic");
    ASSERT_EQ(fast.Programs.size(), 2u);
    EXPECT_EQ(fast.Programs[1]->Name, "Cooling");
    // The second program has no description; the missing key gives an empty text and not an error.
    EXPECT_EQ(fast.Programs[1]->Description, "");

    // The name is counted first because operator[] in the next check would create an empty list
    // for a missing name.
    ASSERT_EQ(definition->PLCTaskLists.count("App1"), 1u);
    EXPECT_EQ(definition->PLCTaskLists["App1"].at(0)->Cycle, "1s");
}

TEST(RecordsYaml, AbsentKeysLeaveFieldsEmptyAndUnknownOrMiscasedKeysAreIgnored) {
    // "Name" differs from "name" only in case and is passed over in silence, so a misspelt key
    // shows itself merely as an empty field.
    auto definition = Read("general:\n  Name: upper\n  colour: red\nextra: [1, 2]\n", DecodePLCDefinition);
    ASSERT_TRUE(definition) << definition.error().text;
    EXPECT_EQ(definition->General.Name, "");
    EXPECT_TRUE(definition->Tasks.empty());
    EXPECT_TRUE(definition->PLCTaskLists.empty());

    // An empty file is an empty record.
    auto empty = Read("", DecodePLCType);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->PLCs.empty());

    // A key with nothing after it is a YAML null. It counts as absent and leaves the optional
    // unset, instead of setting it to an empty text.
    auto task = Read("name: T\nkindOfTask:\n", DecodePLCTask);
    ASSERT_TRUE(task);
    EXPECT_FALSE(task->KindOfTask.has_value());
}

// A lone dash is a null entry. It must still produce a record, so that code walking tasks and
// programs can dereference each pointer without a check. The count also stays in step with the
// file: two dashes give two tasks.
TEST(RecordsYaml, EmptyListEntriesBecomeEmptyRecordsNotEmptyReferences) {
    auto definition = Read("tasks:\n  -\n  - name: T\n    programs:\n      -\n", DecodePLCDefinition);
    ASSERT_TRUE(definition) << definition.error().text;
    ASSERT_EQ(definition->Tasks.size(), 2u);
    ASSERT_NE(definition->Tasks[0], nullptr);
    EXPECT_EQ(definition->Tasks[0]->Name, "");
    ASSERT_EQ(definition->Tasks[1]->Programs.size(), 1u);
    EXPECT_NE(definition->Tasks[1]->Programs[0], nullptr);
}

TEST(RecordsYaml, PLCReadsOptionalFieldsOnlyWhenPresent) {
    // "multiApplication: yes" uses the older YAML spelling of true, which has to be accepted. The
    // second PLC has only a name, to show the optional fields staying unset.
    auto types = Read(R"(
plcs:
  - name: S1
    vendor: Demo
    template: S1.project
    solutionTemplate: sol
    versionVisualStudio: "17"
    deviceID: 0000 0d01
    deviceType: "4096"
    deviceVersion: 1.0.0.0
    codesysPath: C:\Tools\ide.exe
    codesysProfile: Profile 1
    persistenceMode: PersistenceList
    multiApplication: yes
  - name: S2
)",
                      DecodePLCType);
    ASSERT_TRUE(types) << types.error().text;
    ASSERT_EQ(types->PLCs.size(), 2u);
    const auto& full = types->PLCs[0];
    // The inner space and the leading zeros survive, because the value is taken as text and not as
    // a number.
    EXPECT_EQ(full.DeviceID, "0000 0d01");
    // An unquoted YAML value takes backslashes literally, so the file has single ones; they are
    // doubled here only for the C++ literal.
    EXPECT_EQ(full.CodesysPath, "C:\\Tools\\ide.exe");
    EXPECT_EQ(full.MultiApplication, true);
    // Ties reading to writing: a path missing in the file is null in the JSON form.
    EXPECT_EQ(nlohmann::ordered_json(types->PLCs[1])["codesysPath"], nullptr);
}

TEST(RecordsYaml, ProtocolFileIsAMapByName) {
    // The protocol names are the top-level keys, with no wrapping key around them. "None" is an
    // ordinary name here, since YAML's null is spelt "~" or "null".
    auto protocols = Read(R"(
Modbus:
  programTemplate: ModbusServer
  port: 502
  task: {name: ModbusTask, priority: 20, cycle: 50ms}
None:
  description: nothing
)",
                          DecodePlatformProtocols);
    ASSERT_TRUE(protocols) << protocols.error().text;
    ASSERT_EQ(protocols->Items.size(), 2u);
    const auto& modbus = protocols->Items.at("Modbus");
    EXPECT_EQ(modbus.ProgramTemplate, "ModbusServer");
    EXPECT_EQ(modbus.Port, 502);
    // The task is optional, so its presence is asserted before it is dereferenced; the "None" item
    // below has none.
    ASSERT_TRUE(modbus.Task);
    EXPECT_EQ(modbus.Task->Priority, 20);
    EXPECT_FALSE(modbus.Task->KindOfTask);
    EXPECT_FALSE(protocols->Items.at("None").Task);
}

// Wrong kinds give the file error with the line and the key, never a half-read record.
TEST(RecordsYaml, ValueOfTheWrongKindIsAnErrorNamingKeyAndFile) {
    struct Case {
        const char* text;
        const char* expected_error;
    };
    const Case cases[] = {
        {"tasks:\n  - name: T\n    priority: high\n",
         "'line 3: cannot read 'high' as integer for key 'priority'' in file 'x.yaml'"},
        {"tasks: none\n", "'line 1: cannot read key 'tasks' as a list' in file 'x.yaml'"},
        {"general:\n  name: [a, b]\n", "'line 2: cannot read key 'name' as text' in file 'x.yaml'"},
        {"general: plain text\n",
         "'line 1: cannot read key 'platform' from a value that is not a mapping' in file 'x.yaml'"},
        {"This folder holds the task layouts.\n",
         "'line 1: cannot read key 'general' from a value that is not a mapping' in file 'x.yaml'"},
        {"tasks:\n  - name: T\n    programs: [Heating]\n",
         "'line 3: cannot read key 'name' from a value that is not a mapping' in file 'x.yaml'"},
        {"plcTasks: [a]\n", "'line 1: cannot read plcTasks as a mapping' in file 'x.yaml'"},
    };
    // The errors are compared as whole texts, so the nested quotes belong to the expected format:
    // the cause has its own quotes inside the quoted message.
    for (const auto& c : cases) {
        auto definition = Read(c.text, DecodePLCDefinition);
        ASSERT_FALSE(definition) << c.text;
        EXPECT_EQ(definition.error().text, c.expected_error) << c.text;
    }

    // "yes" is read as a boolean in an earlier test, while a word with no boolean meaning is an
    // error and does not fall back to false.
    auto bad_bool = Read("plcs:\n  - multiApplication: maybe\n", DecodePLCType);
    ASSERT_FALSE(bad_bool);
    EXPECT_EQ(bad_bool.error().text,
              "'line 2: cannot read 'maybe' as boolean for key 'multiApplication'' in file 'x.yaml'");

    // 99999999999 is beyond a 32-bit integer, whose unsigned limit is 4294967295. It has to be
    // refused, not cut down to some other port.
    auto bad_port = Read("Modbus:\n  port: 99999999999\n", DecodePlatformProtocols);
    ASSERT_FALSE(bad_port);
    EXPECT_NE(bad_port.error().text.find("for key 'port'"), std::string::npos);

    // The file's root must itself be a mapping, so a list of names is refused before any item is
    // read.
    auto list_root = Read("- Modbus\n", DecodePlatformProtocols);
    ASSERT_FALSE(list_root);
    EXPECT_EQ(list_root.error().text, "'line 1: cannot read protocols as a mapping' in file 'x.yaml'");

    // Syntax errors carry the parser's message.
    auto broken = Read("plcs: [\n", DecodePLCType);
    ASSERT_FALSE(broken);
    // Only the ending is checked, because the text before it is worded by the YAML library.
    EXPECT_TRUE(broken.error().text.ends_with("' in file 'x.yaml'")) << broken.error().text;
}

// The getters fall into two groups. Template, persistence mode and the device values give an empty
// text when unset; the two CODESYS values give an error that names the profile, so the caller has
// to check before using them.
TEST(PLCReadOperations, AbsentFieldsGiveEmptyTextOrTheProfileErrors) {
    PLC plc;
    plc.Name = "S1";
    EXPECT_EQ(plc.GetTemplate(), "");
    EXPECT_EQ(plc.GetPersistenceMode(), "");
    EXPECT_EQ(plc.GetDeviceType(), "");
    EXPECT_EQ(plc.GetDeviceID(), "");
    EXPECT_EQ(plc.GetDeviceVersion(), "");
    EXPECT_EQ(plc.GetCodesysPath().error().text, "invalid CodesysPath in plc profile 'S1' of CODESYS");
    EXPECT_EQ(plc.GetCodesysProfile().error().text, "invalid CodesysProfile in plc profile 'S1' of CODESYS");

    plc.Template = "t.project";
    plc.DeviceType = "4096";
    plc.DeviceID = "id";
    plc.DeviceVersion = "1.0";
    plc.CodesysPath = "ide.exe";
    plc.CodesysProfile = "";
    EXPECT_EQ(plc.GetTemplate(), "t.project");
    EXPECT_EQ(plc.GetDeviceType(), "4096");
    EXPECT_EQ(plc.GetDeviceID(), "id");
    EXPECT_EQ(plc.GetDeviceVersion(), "1.0");
    EXPECT_EQ(plc.GetCodesysPath(), "ide.exe");
    // Present but empty is present.
    EXPECT_EQ(plc.GetCodesysProfile(), "");
}

// The comparison neither folds case nor trims, so a trailing space is enough to make it false. An
// unset mode compares as false and is not an error.
TEST(PLCReadOperations, ComparePersistenceModeIsExact) {
    struct Case {
        std::optional<std::string> stored;
        bool expected;
    };
    const Case cases[] = {
        {"PersistenceList", true}, {"persistencelist", false}, {"PersistenceList ", false}, {"", false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        PLC plc;
        plc.PersistenceMode = c.stored;
        // Prints a marker for an unset mode, so that a failure message can be told apart from the
        // one for the empty text.
        EXPECT_EQ(plc.ComparePersistenceMode("PersistenceList"), c.expected) << c.stored.value_or("<absent>");
    }
}

TEST(PlatformProtocolsGetProtocol, ReturnsACopyByExactName) {
    PlatformProtocols protocols;
    // operator[] creates the item, so the other fields keep their defaults.
    protocols.Items["Modbus"].Port = 502;
    auto modbus = protocols.GetProtocol("Modbus");
    ASSERT_TRUE(modbus);
    // Changing the returned item must leave the stored port at 502; callers may adjust their copy
    // without altering the catalogue.
    modbus->Port = 1;
    EXPECT_EQ(protocols.Items["Modbus"].Port, 502);
    EXPECT_EQ(protocols.GetProtocol("modbus").error().text, "no protocol found for 'modbus'");
}

TEST(RecordsYaml, PlatformFileListsNameAndDescription) {
    // The second platform has no description and still loads, so a name on its own is enough.
    auto platforms =
        Read("platforms:\n  - {name: CODESYS, description: main}\n  - name: ORVEL\n", DecodePlatforms);
    ASSERT_TRUE(platforms) << platforms.error().text;
    ASSERT_EQ(platforms->Platforms.size(), 2u);
    EXPECT_EQ(platforms->Platforms[0].Description, "main");
    EXPECT_EQ(platforms->Platforms[1].Name, "ORVEL");
}

}  // namespace
}  // namespace kodrun::catalogue

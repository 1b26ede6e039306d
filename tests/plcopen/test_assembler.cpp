// The CODESYS assembler: the three kinds of document for a PLC with two applications, the header,
// tasks, libraries, device and the calling order.
#include <gtest/gtest.h>

#include "assembler_fixture.hpp"
#include "catalogue/task_assignment.hpp"
#include "common/time_text.hpp"

namespace kodrun::plcopen {
namespace {

using namespace assembler_fixture;

// Runs the complete assembly for a PLC whose two applications each get one object, A1 a boiler and
// A2 a pump. The tests differ mainly in the builder they pass in and in the part of the document
// they look at.
class Assembler : public FixedTime {
  protected:
    PLCOpenXML& Build(PLCOpenXMLCodesys& builder, const catalogue::PLC& plc = MakePLC()) {
        Assemble(builder, plc, MakeObjects({{"A1", "Area:Boiler1", "Boiler"}, {"A2", "Hall:Pump1", "Pump"}}));
        // The first star unwraps the result, the second the pointer. The document belongs to the
        // builder, so the reference must not be used after the builder is gone or has started a
        // new document.
        return **builder.GetXML();
    }
};

TEST_F(Assembler, PLCDocumentHoldsOneConfigurationWithBothApplications) {
    PLCOpenXMLCodesys builder(GenerateTypePLC, server_);
    PLCOpenXML& doc = Build(builder);

    // Fatal, because front() on an empty list would be undefined behaviour.
    ASSERT_EQ(doc.instances.configurations.configurations.size(), 1u);
    Configuration& configuration = doc.instances.configurations.configurations.front();
    EXPECT_EQ(configuration.name, "PLC1");
    ASSERT_EQ(configuration.resources.size(), 2u);
    EXPECT_EQ(configuration.resources[0].name, "A1");
    EXPECT_EQ(configuration.resources[1].name, "A2");
    EXPECT_EQ(configuration.resources[0].tasks.size(), 2u);
    EXPECT_EQ(configuration.resources[1].tasks.size(), 1u);
    // Device, configurations entry and id are written once per application.
    EXPECT_EQ(DataNames(configuration.addData),
              (std::vector<std::string>{"Device", "configurations", Full(payload_path::kObjectId), "Device",
                                        "configurations", Full(payload_path::kObjectId)}));
    // Programs and libraries are payloads of the resource, which ends with its id.
    EXPECT_EQ(DataNames(configuration.resources[0].addData),
              (std::vector<std::string>{Full(payload_path::kPou), Full(payload_path::kLibraries),
                                        Full(payload_path::kObjectId)}));
    // In this kind the programs sit in the resources, so the general list of types must stay
    // empty.
    EXPECT_TRUE(doc.types.pous.pous.empty());
    // The project level carries nothing but the tree; libraries and lists belong to the
    // applications.
    EXPECT_EQ(DataNames(doc.addData), (std::vector<std::string>{Full(payload_path::kProjectStructure)}));
    ProjectStructure* structure = doc.GetProjectStructure();
    ASSERT_NE(structure, nullptr);
    EXPECT_FALSE(structure->objects.empty());
}

TEST_F(Assembler, AppDocumentCarriesEachApplicationAsPayload) {
    PLCOpenXMLCodesys builder(GenerateTypeApp, server_);
    PLCOpenXML& doc = Build(builder);

    EXPECT_TRUE(doc.instances.configurations.configurations.empty());
    // One payload per application in the order they were added, then a single project structure
    // for both.
    EXPECT_EQ(DataNames(doc.addData),
              (std::vector<std::string>{Full(payload_path::kApplication), Full(payload_path::kApplication),
                                        Full(payload_path::kProjectStructure)}));
    ASSERT_TRUE(doc.addData->data[0].PayloadAs<Resource>());
    EXPECT_EQ(doc.addData->data[0].PayloadAs<Resource>()->name, "A1");
    EXPECT_EQ(doc.addData->data[1].PayloadAs<Resource>()->name, "A2");
    EXPECT_EQ(doc.addData->data[0].PayloadAs<Resource>()->globalVars.size(), 1u);
    // A device hangs on a configuration, and this kind has none, so the element must not appear
    // anywhere in the text.
    EXPECT_EQ(doc.Encode().find("<Device"), std::string::npos);
}

TEST_F(Assembler, FilesDocumentHasPlainPousListsAndLibrariesAndNoStructure) {
    PLCOpenXMLCodesys builder(GenerateTypeFiles, server_);
    PLCOpenXML& doc = Build(builder);

    EXPECT_TRUE(doc.instances.configurations.configurations.empty());
    // There are no resources to keep them apart, so the programs of the whole PLC share one list.
    ASSERT_EQ(doc.types.pous.pous.size(), 2u);
    EXPECT_EQ(doc.types.pous.pous[0].name, "Prog1");
    EXPECT_EQ(doc.types.pous.pous[0].pouType, "program");
    // Lists and libraries alternate because each application adds its own pair in turn. The
    // structure payload is written here as well, at the end, but it stays empty, as the last check
    // on the text shows.
    EXPECT_EQ(DataNames(doc.addData),
              (std::vector<std::string>{Full(payload_path::kGlobalVars), Full(payload_path::kLibraries),
                                        Full(payload_path::kGlobalVars), Full(payload_path::kLibraries),
                                        Full(payload_path::kProjectStructure)}));
    const std::string text = doc.Encode();
    // The space after the name restricts the search to a task element with attributes and avoids
    // hits on longer element names.
    EXPECT_EQ(text.find("<task "), std::string::npos);
    // The empty element is still written out, with separate start and end tags.
    EXPECT_NE(text.find("<configurations></configurations>"), std::string::npos);
    EXPECT_NE(text.find("<ProjectStructure></ProjectStructure>"), std::string::npos);
}

TEST_F(Assembler, HeaderAndProjectInformationTakeTheGivenTexts) {
    PLCOpenXMLCodesys builder(GenerateTypeFiles, server_);
    const std::string text = Build(builder).Encode();
    // A default constructed object holds the same texts the builder falls back on when it is given
    // none. Taking the expectation from it means a changed default does not break the test.
    const HeaderSettings header;
    const std::string expected_head =
        R"(<project xmlns="http://www.plcopen.org/xml/tc6_0200"><fileHeader companyName=")" +
        header.CompanyShortName + R"(" companyURL=")" + header.CompanyURL +
        R"(" productName="Norvik NG" productVersion="1.0.0" creationDateTime=")" +
        FormatRFC3339(clock_.Now(), false) + R"("></fileHeader><contentHeader name="Norvik NG PLC Code">)";
    // Compared from position 0, so nothing may precede the project element, and the order of the
    // attributes counts. The time can be predicted because the clock is fixed.
    EXPECT_EQ(text.substr(0, expected_head.size()), expected_head);
    // Searched as one unbroken piece, which also pins the order of the five properties.
    EXPECT_NE(text.find(R"(<property name="Author" type="string">)" + header.DevelopmentDepartment +
                        R"(</property><property name="Company" type="string">)" + header.CompanyName +
                        R"(</property><property name="Project" type="string">Plant</property>)"
                        R"(<property name="Title" type="string">PLC1</property>)"
                        R"(<property name="Version" type="version">0.0.1</property>)"),
              std::string::npos);
}

// One row of the table below. The name selects the task to look at, interval is the value on the
// task itself, and settings_interval and unit are what its settings payload must contain.
struct TaskCase {
    std::string label;
    bool logicals;
    std::string name;
    std::string interval;
    std::string kind;
    std::string settings_interval;
    std::string unit;
};

TEST_F(Assembler, TaskSettingsOfCyclicAndFreewheelingTasks) {
    // Shows how the same cycle is written per platform: 100 ms is PT0.1S with t#100ms in the
    // settings for CODESYS, and TIME#100ms with plain 100ms for Logicals. A freewheeling task
    // keeps its interval on the task, such as PT0.01S for 10 ms, but leaves the one in the
    // settings empty. Logicals writes no unit in either case.
    const std::vector<TaskCase> cases{
        {"codesys cyclic", false, "Main", "PT0.1S", "Cyclic", "t#100ms", "ms"},
        {"codesys freewheeling", false, "Free", "PT0.01S", "Freewheeling", "", "ms"},
        {"logicals cyclic", true, "Main", "TIME#100ms", "Cyclic", "100ms", ""},
        {"logicals freewheeling", true, "Free", "TIME#10ms", "Freewheeling", "", ""},
    };
    for (const TaskCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Both builders are held through the CODESYS type, so the Logicals behaviour has to come
        // into effect through a base pointer.
        std::unique_ptr<PLCOpenXMLCodesys> builder =
            c.logicals ? std::make_unique<PLCOpenXMLLogicals>(GenerateTypePLC, server_)
                       : std::make_unique<PLCOpenXMLCodesys>(GenerateTypePLC, server_);
        PLCOpenXML& doc = Build(*builder);
        Resource& resource = doc.instances.configurations.configurations.front().resources.front();
        // Any name other than Main selects the second task, so a new row must use one of the two
        // tasks the sample PLC gives its first application.
        const Task& task = c.name == "Main" ? resource.tasks[0] : resource.tasks[1];
        EXPECT_EQ(task.interval, c.interval);
        EXPECT_EQ(task.single, "");
        // Exactly two payloads, settings first and id second; the accesses by index below rely on
        // it.
        ASSERT_EQ(task.addData.data.size(), 2u);
        const TaskSettings& settings = *task.addData.data[0].PayloadAs<TaskSettings>();
        EXPECT_EQ(settings.KindOfTask, c.kind);
        EXPECT_EQ(settings.Interval, c.settings_interval);
        EXPECT_EQ(settings.IntervalUnit, c.unit);
        EXPECT_TRUE(settings.WithinSPSTimeSlicing);
        EXPECT_FALSE(settings.watchdog.Enabled);
        // The watchdog repeats the unit of the interval even though it is switched off.
        EXPECT_EQ(settings.watchdog.TimeUnit, c.unit);
        EXPECT_EQ(settings.watchdog.Sensitivity, 1);
        EXPECT_TRUE(task.addData.data[1].PayloadAs<ObjectIdText>());
    }
}

TEST_F(Assembler, TaskInstancesAndSettingsText) {
    PLCOpenXMLCodesys builder(GenerateTypePLC, server_);
    const std::string text = Build(builder).Encode();
    // The piece must occur without a gap, so this fixes the order of the two programs within the
    // task and the empty documentation written for the first. The text stops inside the second
    // instance, whose remainder is not compared.
    EXPECT_NE(
        text.find(R"(<task name="Main" interval="PT0.1S" priority="1">)"
                  R"(<pouInstance name="Prog1" typeName=""><documentation>)"
                  R"(<xhtml xmlns="http://www.w3.org/1999/xhtml"></xhtml></documentation></pouInstance>)"
                  R"(<pouInstance name="Prog2" typeName="">)"),
        std::string::npos);
}

// An error in the middle of a task list is passed on unchanged, the tasks before it stay in the
// document, and the builder can still be used.
TEST_F(Assembler, TaskTimeErrorStopsAtTheFailingTask) {
    PLCOpenXMLCodesys builder(GenerateTypePLC, server_);
    // Header, configuration and application have to exist in this order before tasks can be added.
    builder.AddHeader("", "", "", "", "");
    ASSERT_TRUE(builder.AddConfiguration("PLC1"));
    ASSERT_TRUE(builder.AddApplication("A1"));
    catalogue::PLCDefinition definition;
    // The valid task comes first, so that there is something to keep when the second one fails.
    definition.PLCTaskLists["A1"] = {MakeTask("Good", "10ms", 1, {}), MakeTask("Bad", "fast", 1, {})};
    Result<void> result = builder.AddTasks("A1", definition);
    catalogue::PLCTask bad = *definition.PLCTaskLists["A1"][1];
    // Asks the conversion itself what it makes of the text instead of repeating its message here.
    // If it accepted the text there would be no error to test, hence the skip.
    Result<catalogue::CodesysTaskTime> expected = catalogue::GetCodesysTasktime(bad);
    if (expected) {
        GTEST_SKIP() << "the cycle text is accepted by the conversion";
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), expected.error());
    // Adding another application after the failure must still work. It is appended behind A1, so
    // front() below remains the resource with the failed list.
    EXPECT_EQ((*builder.AddApplication("A2"))->name, "A2");
    EXPECT_EQ(builder.GetXML()
                  .value()
                  ->instances.configurations.configurations.front()
                  .resources.front()
                  .tasks.size(),
              1u);
}

TEST_F(Assembler, DeviceAndLibrariesText) {
    PLCOpenXMLCodesys builder(GenerateTypePLC, server_);
    const std::string text = Build(builder).Encode();
    // The device text is compared as one piece, including the empty xmlns attribute. On failure
    // the whole document is printed, since a failed search alone says little.
    EXPECT_NE(text.find(R"(<Device xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
                        R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns="">)"
                        R"(<DeviceType><DeviceIdentification><Type>4096</Type><Id>0000 0001</Id>)"
                        R"(<Version>3.5.17.0</Version></DeviceIdentification><Connector>)"),
              std::string::npos)
        << text;
    // The last part needs the delimiter x, because the text contains a closing parenthesis
    // directly followed by a quote, which would end a plain raw string too early.
    EXPECT_NE(
        text.find(
            R"(<Library Name="#IoStandard" Namespace="IoStandard" )"
            R"(HideWhenReferencedAsDependency="false" PublishSymbolsInContainer="false" )"
            R"x(SystemLibrary="true" LinkAllContent="true" DefaultResolution="IoStandard, 3.5.17.0 (System)">)x"),
        std::string::npos)
        << text;
}

// Follows the shortened names through every level of the document. The shortening is not uniform,
// so the lists below mix short and full names on purpose.
TEST_F(Assembler, LogicalsShortensItsDataNamesAndWritesTwoConnectors) {
    PLCOpenXMLLogicals builder(GenerateTypePLC, server_);
    PLCOpenXML& doc = Build(builder);
    EXPECT_EQ(doc.xmlns, "http://www.plcopen.org/xml/tc6_0201");
    EXPECT_EQ(DataNames(doc.contentHeader.addData),
              (std::vector<std::string>{"plcopenxml/projectinformation"}));
    Configuration& configuration = doc.instances.configurations.configurations.front();
    // Device and configurations have the same names as in the CODESYS document; only the id is
    // shortened.
    EXPECT_EQ(DataNames(configuration.addData),
              (std::vector<std::string>{"Device", "configurations", "plcopenxml/objectid", "Device",
                                        "configurations", "plcopenxml/objectid"}));
    Resource& resource = configuration.resources.front();
    // Programs and libraries keep their full names, while the id of the very same resource is
    // short.
    EXPECT_EQ(DataNames(resource.addData),
              (std::vector<std::string>{Full(payload_path::kPou), Full(payload_path::kLibraries),
                                        "plcopenxml/objectid"}));
    EXPECT_EQ(DataNames(resource.tasks[0].addData),
              (std::vector<std::string>{"plcopenxml/tasksettings", "plcopenxml/objectid"}));
    // The mixed list follows the id here, so an id is not the last entry in every container.
    EXPECT_EQ(DataNames(resource.globalVars[0].addData),
              (std::vector<std::string>{"plcopenxml/attributes", "plcopenxml/objectid",
                                        "plcopenxml/mixedattrsvarlist"}));
    // The id inside a program keeps its full name, unlike the ids of tasks, lists and resources.
    EXPECT_EQ(DataNames(resource.addData->data[0].PayloadAs<Pou>()->addData),
              (std::vector<std::string>{Full(payload_path::kObjectId)}));
    const Device& device = *configuration.addData.data[0].PayloadAs<Device>();
    // Fatal, as the checks below access both connectors by index.
    ASSERT_EQ(device.deviceType.connectors.size(), 2u);
    EXPECT_EQ(device.deviceType.connectors[0].moduleType, "256");
    EXPECT_EQ(device.deviceType.connectors[0].interface_, "Common.PCI");
    EXPECT_EQ(device.deviceType.connectors[0].connectorId, "0");
    EXPECT_EQ(device.deviceType.connectors[1].moduleType, "769");
    EXPECT_EQ(device.deviceType.connectors[1].interface_, "SafetyInterface");
    EXPECT_EQ(device.deviceType.connectors[1].connectorId, "1");

    // A second builder, because the kind of document is fixed at construction. The applications
    // get short names, the project structure keeps its full one.
    PLCOpenXMLLogicals app_builder(GenerateTypeApp, server_);
    EXPECT_EQ(DataNames(Build(app_builder).addData),
              (std::vector<std::string>{"plcopenxml/application", "plcopenxml/application",
                                        Full(payload_path::kProjectStructure)}));
}

TEST_F(Assembler, AddHeaderStartsANewDocument) {
    PLCOpenXMLCodesys builder(GenerateTypePLC, server_);
    Build(builder);
    builder.AddHeader("M", "m.example", "P", "1", "C");
    // Fetched again after the new header; the reference returned by Build belongs to the earlier
    // document and must not be used any more.
    PLCOpenXML& doc = **builder.GetXML();
    EXPECT_TRUE(doc.instances.configurations.configurations.empty());
#ifdef NDEBUG
    // The application of the earlier document is gone with it (a call out of order stops builds with
    // assertions).
    EXPECT_FALSE(builder.AddTasks("A1", MakeDefinition()));
#endif
}

#ifdef NDEBUG
// Release builds turn calls out of order into errors and leave the document alone.
TEST_F(Assembler, OutOfOrderCallsAreErrors) {
    // Walks through the required order of calls step by step: header, configuration, application,
    // then the contents of the application. At each stage the calls that need the next step must
    // fail, and the test then takes that step and goes on with the same builder.
    PLCOpenXMLCodesys plc(GenerateTypePLC, server_);
    EXPECT_EQ(plc.GetXML().error().text, "'GetXML' called before 'AddHeader'");
    EXPECT_EQ(plc.AddConfiguration("PLC1").error().text, "'AddConfiguration' called before 'AddHeader'");
    EXPECT_FALSE(plc.AddProjectStructure());
    plc.AddHeader("", "", "", "", "");
    // A header alone is not enough in this kind, since the resource needs a configuration to be
    // placed in.
    EXPECT_EQ(plc.AddApplication("A1").error().text, "'AddApplication' called before 'AddConfiguration'");
    EXPECT_EQ(plc.AddDevice(MakePLC()).error().text, "'AddDevice' called before 'AddConfiguration'");
    EXPECT_FALSE(plc.TerminateConfiguration());
    ASSERT_TRUE(plc.AddConfiguration("PLC1"));
    // With the configuration present the missing piece is the application, and the error names it.
    EXPECT_EQ(plc.AddTasks("A1", MakeDefinition()).error().text,
              "'AddTasks' called for application 'A1' that was not added");
    EXPECT_FALSE(plc.AddGlobalVars({}, MakePLC(), "A1"));
    EXPECT_FALSE(plc.AddProgram("A1", {}, MakeCodeList(), MakePLC()));
    EXPECT_FALSE(plc.AddLibraries("A1", {}));
    EXPECT_FALSE(plc.TerminateResource("A1"));
    // None of the refused calls may have created the resource A1 as a side effect.
    EXPECT_TRUE(plc.GetXML().value()->instances.configurations.configurations.front().resources.empty());

    // Plain files hold no applications, so nothing needs adding first.
    PLCOpenXMLCodesys files(GenerateTypeFiles, server_);
    files.AddHeader("", "", "", "", "");
    // Succeeds although A1 was never added, the very call that fails for a PLC document above.
    EXPECT_TRUE(files.AddTasks("A1", MakeDefinition()));
    EXPECT_TRUE(files.TerminateResource("A1"));
    // Success with a null pointer: there is no resource to return, so a caller must check the
    // pointer before using it.
    EXPECT_EQ(files.AddApplication("A1").value(), nullptr);
}
#else
// The counterpart for builds with assertions, where the same mistake ends the process and no error
// comes back.
TEST_F(Assembler, OutOfOrderCallsAssert) {
    PLCOpenXMLCodesys plc(GenerateTypePLC, server_);
    // The statement runs in a child process, so the abort does not end the test program. The text
    // has to appear in what the child prints to its error output.
    EXPECT_DEATH((void)plc.GetXML(), "out of order");
}
#endif

TEST_F(Assembler, IOMappingIsANoOp) {
    PLCOpenXMLCodesys builder(GenerateTypePLC, server_);
    // Succeeds even though no header was added, so unlike the other steps this call is not bound
    // to the order.
    EXPECT_TRUE(builder.AddIOMapping());
}

}  // namespace
}  // namespace kodrun::plcopen

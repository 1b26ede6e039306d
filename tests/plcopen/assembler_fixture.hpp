/*
 * Supplies fixed inputs to the assembler tests and drives a builder over them. The Make functions
 * produce tasks, objects, code and device data that agree on application and program names.
 * Assemble hands these to a builder in the order it expects: header, project information and
 * configuration first, then one round per application, and the project structure last. FixedTime
 * keeps time-dependent texts constant and offers a recorder for the messages a builder sends.
 */
#pragma once
// Inputs of a PLC with two applications "A1" and "A2", the driver's calling order, and a fixed clock.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "common/progress_recorder.hpp"
#include "plcopen/assembler_codesys.hpp"
#include "plcopen/assembler_logicals.hpp"
#include "plcopen/vendor_names.hpp"

namespace kodrun::plcopen::assembler_fixture {

// The order counts: Assemble adds applications in this order, and tests expect A1 as the first
// resource.
inline const std::vector<std::string> kApplications{"A1", "A2"};

// Without a kind, KindOfTask stays unset, and the tests then expect the task to be written as
// "Cyclic".
inline std::shared_ptr<catalogue::PLCTask> MakeTask(std::string name, std::string cycle, int priority,
                                                    std::vector<std::string> programs,
                                                    std::optional<std::string> kind = std::nullopt) {
    auto task = std::make_shared<catalogue::PLCTask>();
    task->Name = std::move(name);
    task->Cycle = std::move(cycle);
    task->Priority = priority;
    task->KindOfTask = std::move(kind);
    // The loop variable is a non-const reference so that each name can be moved out of the
    // by-value vector.
    for (std::string& program : programs) {
        auto record = std::make_shared<catalogue::PLCProgram>();
        record->Name = std::move(program);
        task->Programs.push_back(record);
    }
    return task;
}

// Both applications have a task "Main", with different cycles, so a mix-up between them would
// show. Tests pick A1's tasks by index: 0 is the cyclic one, 1 the freewheeling one.
inline catalogue::PLCDefinition MakeDefinition() {
    catalogue::PLCDefinition definition;
    definition.General.Name = "PLC1";
    definition.PLCTaskLists["A1"] = {MakeTask("Main", "100ms", 1, {"Prog1", "Prog2"}),
                                     MakeTask("Free", "10ms", 3, {"Prog3"}, "Freewheeling")};
    definition.PLCTaskLists["A2"] = {MakeTask("Main", "20ms", 2, {"Prog1"})};
    return definition;
}

// Members with defaults come last, so a test can write just application, path and name, as in
// {"A1", "Area:Boiler1", "Boiler"}.
struct ObjectSetup {
    std::string application;
    std::string path;  // below the application
    std::string name;
    std::string type = "FB_Boiler";
    bool non_persistent = false;
};

inline dms::DMSObjectPtr MakeObject(const ObjectSetup& setup) {
    auto object = std::make_shared<dms::DMSObject>();
    object->PLCName = setup.application;
    // For "A1" and "Area:Boiler1" this gives "A1:Area:Boiler1". The tests expect "Area" as the
    // list name and the rest as the variable name.
    object->Path = setup.application + ":" + setup.path;
    object->Name = setup.name;
    object->Namespace = "NorvikLib";
    object->Version = "1.0.5";
    object->Type = setup.type;
    object->Description = "Display " + setup.path;
    // Has to match a program name in MakeDefinition and MakeCodeList.
    object->Program = "Prog1";
    object->NonPersistent = setup.non_persistent;
    return object;
}

inline dms::DMSObjects MakeObjects(const std::vector<ObjectSetup>& setups) {
    dms::DMSObjects objects;
    for (const ObjectSetup& setup : setups) objects.Append(MakeObject(setup));
    return objects;
}

// Each application gets its own program under the same name, so a document that holds both has two
// entries called "Prog1".
inline stcode::STCodeList MakeCodeList() {
    stcode::STCodeList codes;
    for (const std::string& application : kApplications) {
        stcode::STCode code;
        code.Name = "Prog1";
        code.Type = "PROGRAM";
        stcode::Vars counter;
        counter.Name = "counter";
        // The type is held by pointer and must exist before its fields are set below.
        counter.Type = std::make_shared<stcode::Type>();
        counter.Type->BaseType = "INT";
        counter.Type->InitialValue = "5";
        counter.Comment = "counts";
        code.Declaration.push_back(counter);
        code.Code = "counter := counter + 1;";
        codes[application].push_back(code);
    }
    return codes;
}

inline catalogue::PLC MakePLC(std::optional<std::string> persistence = std::nullopt) {
    catalogue::PLC plc;
    plc.Name = "Type1";
    plc.DeviceType = "4096";
    plc.DeviceID = "0000 0001";
    plc.DeviceVersion = "3.5.17.0";
    plc.PersistenceMode = std::move(persistence);
    return plc;
}

// Runs the whole calling order of the driver; the first error fails the test.
inline void Assemble(PLCOpenXMLBuilder& builder, const catalogue::PLC& plc, const dms::DMSObjects& objects,
                     const std::vector<std::string>& applications = kApplications) {
    const catalogue::PLCDefinition definition = MakeDefinition();
    const stcode::STCodeList codes = MakeCodeList();
    const HeaderSettings header;
    builder.SetNamespace("NorvikLib_1_0_5");
    builder.AddHeader(header.CompanyShortName, header.CompanyURL, header.ProductName, header.ProductVersion,
                      header.ContentName);
    // ASSERT_TRUE returns from this function only. A caller goes on after a failure, with a
    // document that is just partly built.
    ASSERT_TRUE(builder.AddProjectInformation(header.DevelopmentDepartment, header.CompanyName, "Plant",
                                              "PLC1", header.ProjectVersion));
    ASSERT_TRUE(builder.AddConfiguration("PLC1"));
    for (const std::string& application : applications) {
        const dms::DMSObjects selected = objects.GetObjectsByPLCName(application);
        ASSERT_TRUE(builder.AddApplication(application));
        ASSERT_TRUE(builder.AddTasks(application, definition));
        ASSERT_TRUE(builder.AddGlobalVars(selected, plc, application));
        // The result is kept so that its error text can be printed; the streamed part is evaluated
        // only when the assertion fails.
        Result<void> program = builder.AddProgram(application, selected, codes, plc);
        ASSERT_TRUE(program) << program.error().text;
        ASSERT_TRUE(builder.AddLibraries(
            application, {input::Library{"#IoStandard", "IoStandard", "IoStandard, 3.5.17.0 (System)", "",
                                         false, false, true, true}}));
        ASSERT_TRUE(builder.TerminateResource(application));
        // The device and the end of the configuration are part of each round, so two applications
        // leave six entries in the configuration data.
        ASSERT_TRUE(builder.AddDevice(plc));
        ASSERT_TRUE(builder.TerminateConfiguration());
    }
    ASSERT_TRUE(builder.AddProjectStructure());
}

// Holds the clock at 2024-07-12 08:09:54 UTC while a test runs.
class FixedTime : public ::testing::Test {
  protected:
    void SetUp() override { SetClock(&clock_); }
    // Withdraws the pointer before the fixture, and clock_ with it, is destroyed.
    void TearDown() override { SetClock(nullptr); }

    // 1720771794 seconds are 19916 whole days and 29394 seconds, and the remainder is 8 h 9 min 54
    // s.
    FixedClock clock_{TimePoint(std::chrono::seconds(1720771794))};
    ProgressRecorder server_;
};

// The names of the `data` entries, in order.
inline std::vector<std::string> DataNames(const std::optional<AddData>& add_data) {
    std::vector<std::string> names;
    // A missing block gives an empty list, the same as a block without entries. An entry without a
    // name still counts, as "", so positions stay right.
    if (!add_data) return names;
    for (const Data& data : add_data->data) names.push_back(data.name.value_or(""));
    return names;
}

inline std::string Full(std::string_view path) {
    return CodesysDataName(path);
}

}  // namespace kodrun::plcopen::assembler_fixture

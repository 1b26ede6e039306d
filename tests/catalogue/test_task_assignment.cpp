// Task cycle forms, task kinds and the protocol's task.
#include <gtest/gtest.h>

#include "catalogue/number_text.hpp"
#include "catalogue/task_assignment.hpp"

namespace kodrun::catalogue {
namespace {

// Leaves the kind of task unset, so that GetKindOfTask has to decide from the cycle.
PLCTask WithCycle(const std::string& cycle) {
    PLCTask task;
    task.Name = "Fast";
    task.Cycle = cycle;
    return task;
}

// One cycle text gives three texts: the time in seconds, the unit, and the literal that goes with
// that unit.
TEST(TaskAssignment, CodesysTasktimeByUnit) {
    struct Case {
        std::string cycle;
        std::string seconds;
        std::string unit;
        std::string literal;
    };
    // Seconds are converted to milliseconds: "1s" gives unit "ms" and "t#1000ms". Microseconds
    // keep a bare number, so "500us" gives "500". Small values switch to exponent form: 500us is
    // "0.0005" but 10us is "1e-05". A fraction is cut and not rounded, so "10.9ms" counts as 10
    // ms.
    const Case cases[] = {
        {"10ms", "0.01", "ms", "t#10ms"},
        {"1s", "1", "ms", "t#1000ms"},
        {"500us", "0.0005", "\u00b5s", "500"},
        {"500\u00b5s", "0.0005", "\u00b5s", "500"},
        {"10us", "1e-05", "\u00b5s", "10"},
        // The unit's case does not matter for the forms.
        {"10MS", "0.01", "ms", "t#10ms"},
        {"7ms", "0.007", "ms", "t#7ms"},
        {"10.9ms", "0.01", "ms", "t#10ms"},
        {"0ms", "0", "ms", "t#0ms"},
        // An unknown unit is kept, and no error is raised.
        {"10h", "", "h", ""},
    };
    for (const Case& c : cases) {
        auto time = GetCodesysTasktime(WithCycle(c.cycle));
        ASSERT_TRUE(time) << c.cycle << ": " << time.error().text;
        EXPECT_EQ(time->Seconds, c.seconds) << c.cycle;
        EXPECT_EQ(time->Unit, c.unit) << c.cycle;
        EXPECT_EQ(time->TimeLiteral, c.literal) << c.cycle;
    }
}

TEST(TaskAssignment, CodesysTasktimeErrors) {
    // A cycle needs exactly one number and a unit of one or two letters. "2min" has three letters,
    // "10ms5" has two numbers, and the comma in "1,5ms" is not accepted as a decimal point.
    const std::pair<std::string, std::string> cases[] = {
        {"2min", "error more than two letters for task time unit found '[m i n]'"},
        {"10", "no letters found"},
        {"ms", "no numbers found"},
        {"1,5ms", "parsing '1,5': invalid number"},
        {"10ms5", "more than one number found '[10 5]'"},
    };
    for (const auto& [cycle, error] : cases) {
        auto time = GetCodesysTasktime(WithCycle(cycle));
        ASSERT_FALSE(time) << cycle;
        EXPECT_EQ(time.error().text, error);
    }
}

// A given kind wins. Otherwise a cycle above zero means Cyclic and the rest Freewheeling; that
// includes the unreadable "fast", which raises no error here.
TEST(TaskAssignment, KindOfTaskFromTheCycleUnlessGiven) {
    EXPECT_EQ(GetKindOfTask(WithCycle("10ms")), "Cyclic");
    EXPECT_EQ(GetKindOfTask(WithCycle("0ms")), "Freewheeling");
    EXPECT_EQ(GetKindOfTask(WithCycle("fast")), "Freewheeling");
    EXPECT_EQ(GetKindOfTask(WithCycle("-5ms")), "Freewheeling");
    PLCTask with_kind = WithCycle("10ms");
    // "10ms" alone would give Cyclic, so the result "Event" proves that the cycle is not
    // consulted.
    with_kind.KindOfTask = "Event";
    EXPECT_EQ(GetKindOfTask(with_kind), "Event");
    EXPECT_TRUE(CycleTimeGreaterZero(WithCycle("1s")));
    EXPECT_FALSE(CycleTimeGreaterZero(WithCycle("0s")));
}

TEST(TaskAssignment, ExtractNumbersFindsEveryNumberLikePart) {
    // The two dots of a range separate the numbers and are not read as a decimal point.
    EXPECT_EQ(ExtractNumbers("ARRAY[0..9] OF INT").value(), (std::vector<int64_t>{0, 9}));
    // The sign is kept, the fraction of 4.75 is dropped, and the dot after 10 does no harm.
    EXPECT_EQ(ExtractNumbers("-3 and 4.75, 10.").value(), (std::vector<int64_t>{-3, 4, 10}));
    EXPECT_EQ(ExtractNumbers("a-b").error().text, "no numbers found");
    // Twenty digits exceed the 64-bit maximum of 9223372036854775807, and the result is an error
    // instead of a wrapped value.
    EXPECT_EQ(ExtractNumbers("99999999999999999999").error().text,
              "parsing '99999999999999999999': number out of range");
}

// Each test gets a fresh set of records, so it may remove parts of the protocol freely. One
// application starts with a task and the other with an empty list, to show that both receive the
// protocol's task.
class ModbusTask : public ::testing::Test {
  protected:
    void SetUp() override {
        general.Platform = "CODESYS";
        general.Protocol = "Modbus";
        ProtocolItem modbus;
        modbus.ProgramTemplate = "ModbusServer";
        modbus.Task = Task{"ModbusTask", 5, "20ms", std::string("Cyclic")};
        protocols.Items["Modbus"] = modbus;
        definition.PLCTaskLists["PLC1"] = {std::make_shared<PLCTask>(WithCycle("10ms"))};
        definition.PLCTaskLists["App2"] = {};
    }

    PLCGeneral general;
    PlatformProtocols protocols;
    PLCDefinition definition;
};

TEST_F(ModbusTask, EveryApplicationEndsWithTheSameProtocolTask) {
    ASSERT_TRUE(AddModbusTaskToDefinition(general, protocols, definition));
    const auto& first = definition.PLCTaskLists.at("PLC1");
    const auto& second = definition.PLCTaskLists.at("App2");
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 1u);
    // This compares the pointers and not the contents: both lists share one task object, so a
    // change made through one application shows in the other.
    EXPECT_EQ(first.back(), second.back());
    const PLCTask& task = *first.back();
    EXPECT_EQ(task.Name, "ModbusTask");
    EXPECT_EQ(task.Priority, 5);
    EXPECT_EQ(task.Cycle, "20ms");
    EXPECT_EQ(task.KindOfTask, "Cyclic");
    ASSERT_EQ(task.Programs.size(), 1u);
    EXPECT_EQ(task.Programs[0]->Name, "ModbusServer");
    // The program's description is the platform name, not a text taken from the protocol.
    EXPECT_EQ(task.Programs[0]->Description, "CODESYS");
    EXPECT_EQ(task.Programs[0]->Language, "st");
}

TEST_F(ModbusTask, OnlyForModbusAndOnlyWithACompleteProtocol) {
    // The protocol name is matched with its case, so "modbus" means there is nothing to do: the
    // call succeeds and adds no task.
    general.Protocol = "modbus";
    ASSERT_TRUE(AddModbusTaskToDefinition(general, protocols, definition));
    EXPECT_EQ(definition.PLCTaskLists.at("PLC1").size(), 1u);

    general.Protocol = "Modbus";
    // The parts are removed one after another and not restored. Once the template and the task are
    // both gone, the error names the task, so the task is checked before the template.
    protocols.Items["Modbus"].ProgramTemplate.reset();
    EXPECT_EQ(AddModbusTaskToDefinition(general, protocols, definition).error().text,
              "protocol 'Modbus' of platform 'CODESYS' has no programTemplate");
    protocols.Items["Modbus"].Task.reset();
    EXPECT_EQ(AddModbusTaskToDefinition(general, protocols, definition).error().text,
              "protocol 'Modbus' of platform 'CODESYS' has no task");
    protocols.Items.clear();
    EXPECT_EQ(AddModbusTaskToDefinition(general, protocols, definition).error().text,
              "protocol modbus return pointer nil");
    // The failed calls must leave the lists as they were, so a caller does not get a definition
    // that is half extended.
    EXPECT_EQ(definition.PLCTaskLists.at("PLC1").size(), 1u);
}

TEST(TaskAssignment, AddNewTaskCreatesTheApplicationsList) {
    PLCDefinition definition;
    // The definition starts without any list, so adding the task must create the entry for PLC1 as
    // well.
    AddNewTask(definition, "PLC1", MakeAutomaticTask("Heating"));
    ASSERT_EQ(definition.PLCTaskLists.at("PLC1").size(), 1u);
    EXPECT_EQ(definition.PLCTaskLists.at("PLC1")[0]->Name, "NorvikHeating");
}

}  // namespace
}  // namespace kodrun::catalogue

// Programs of the plant assigned to the tasks of the generated definition.
#include <gtest/gtest.h>

#include "dms/add_tasks.hpp"
#include "object_model_fixture.hpp"

namespace kodrun::dms {
namespace {

using catalogue::PLCTask;

// Builds a task with a fixed cycle and priority that differ from the 10ms and 15 of automatic
// tasks, so the two kinds cannot be confused.
std::shared_ptr<PLCTask> Task(const std::string& name, const std::vector<std::string>& programs) {
    auto task = std::make_shared<PLCTask>();
    task->Name = name;
    task->Cycle = "20ms";
    task->Priority = 1;
    for (const std::string& program : programs) {
        task->Programs.push_back(
            std::make_shared<catalogue::PLCProgram>(catalogue::PLCProgram{program, "", "st"}));
    }
    return task;
}

std::vector<std::string> TaskNames(const catalogue::PLCTaskList& tasks) {
    std::vector<std::string> names;
    for (const auto& task : tasks) names.push_back(task->Name);
    return names;
}

// Builds the object collection from pairs of path and program. The program replaces the fixture's
// default of Heating, and it is what the task assignment goes by.
DMSObjects Plant(const std::vector<std::pair<std::string, std::string>>& path_and_program) {
    DMSObjects objects;
    for (const auto& [path, program] : path_and_program) {
        auto object = fixture::Object(path);
        object->Program = program;
        objects.Append(object);
    }
    return objects;
}

// The objects name Heating, Ventilation and Air. Fast and Mixed stay because at least one of their
// programs is among these; Slow and Spare go because Lighting and Cooling are not. InitTask and
// Empty stay although no object names a program of theirs. No task calls Air, so NorvikAir is
// added at the end.
TEST(AddTasks, AutomaticTasksForUncalledProgramsAndUnusedTasksDropped) {
    catalogue::PLCDefinition definition;
    const std::vector<catalogue::Application> applications = {{"PLC1", ""}, {"App2", ""}};
    // Held in a variable and put into both lists, so that the test can later recognise this very
    // record.
    const auto fast = Task("Fast", {"Heating"});
    for (const auto& application : applications) {
        definition.PLCTaskLists[application.Name] = {Task("InitTask", {"Startup"}),
                                                     fast,
                                                     Task("Slow", {"Lighting"}),
                                                     Task("Mixed", {"Lighting", "Ventilation"}),
                                                     Task("Spare", {"Lighting", "Cooling"}),
                                                     Task("Empty", {})};
    }
    // Objects of one application count for all: the grouping is over every object read.
    const DMSObjects objects =
        Plant({{"PLC1:Area:Boiler", "Heating"}, {"App2:Hall:Fan", "Ventilation"}, {"App2:Hall:Fan2", "Air"}});
    ASSERT_TRUE(AddTasks(definition, objects, applications));

    for (const auto& application : applications) {
        const auto& tasks = definition.PLCTaskLists.at(application.Name);
        EXPECT_EQ(TaskNames(tasks),
                  (std::vector<std::string>{"InitTask", "Fast", "Mixed", "Empty", "NorvikAir"}))
            << application.Name;
        // Comparing shared pointers compares addresses: a task that is kept remains the same
        // record and is not replaced by a copy.
        EXPECT_EQ(tasks[1], fast);
        const PLCTask& automatic = *tasks.back();
        EXPECT_EQ(automatic.Cycle, "10ms");
        EXPECT_EQ(automatic.Priority, 15);
        EXPECT_EQ(automatic.Description, "automatic generated Task");
        EXPECT_FALSE(automatic.KindOfTask);
        ASSERT_EQ(automatic.Programs.size(), 1u);
        EXPECT_EQ(automatic.Programs[0]->Name, "Air");
        EXPECT_EQ(automatic.Programs[0]->Language, "st");
    }
    // Each application has a record of its own for its automatic task.
    EXPECT_NE(definition.PLCTaskLists.at("PLC1").back(), definition.PLCTaskLists.at("App2").back());
}

// PLC1 already calls Heating in Fast, so only Ventilation needs a new task. New has no list
// beforehand; one is created and gets a task for both programs, although both objects lie under
// PLC1.
TEST(AddTasks, ProgramOnlyTheDmsKnowsGetsItsTaskInAnEmptyList) {
    catalogue::PLCDefinition definition;
    definition.PLCTaskLists["PLC1"] = {Task("Fast", {"Heating"}), Task("Slow", {"Lighting"})};
    ASSERT_TRUE(AddTasks(definition,
                         Plant({{"PLC1:Area:Boiler", "Heating"}, {"PLC1:Area:Fan", "Ventilation"}}),
                         {{"PLC1", ""}, {"New", ""}}));
    EXPECT_EQ(TaskNames(definition.PLCTaskLists.at("PLC1")),
              (std::vector<std::string>{"Fast", "NorvikVentilation"}));
    EXPECT_EQ(TaskNames(definition.PLCTaskLists.at("New")),
              (std::vector<std::string>{"NorvikHeating", "NorvikVentilation"}));
}

TEST(AddTasks, ObjectWithoutProgramFailsAndChangesNothing) {
    catalogue::PLCDefinition definition;
    definition.PLCTaskLists["PLC1"] = {Task("Slow", {"Lighting"})};
    DMSObjects objects = Plant({{"PLC1:Area:Boiler", "Heating"}});
    // GetObject reaches the stored object itself, so clearing the program here changes what
    // AddTasks will see.
    objects.GetObject("PLC1:Area:Boiler")->Program.reset();
    EXPECT_EQ(AddTasks(definition, objects, {{"PLC1", ""}}).error().text,
              "object 'PLC1:Area:Boiler' missing datapoint 'Program'");
    // Slow would be dropped in a successful run, since no object names Lighting. Finding it still
    // there shows that the missing program is noticed before the lists are changed.
    EXPECT_EQ(TaskNames(definition.PLCTaskLists.at("PLC1")), (std::vector<std::string>{"Slow"}));
}

}  // namespace
}  // namespace kodrun::dms

/*
 * Builders for test data that return a new value on every call, so a test can change a platform or
 * reset a path without affecting another test. The definition and the PLC type are tied together
 * by the name "DemoControl S", which has to stay the same in both.
 */
#pragma once
// A small definition and PLC type for the target generators, and the CODESYS stand-in's place.
#include <filesystem>
#include <memory>
#include <string>

#include "catalogue/plc_definition.hpp"
#include "catalogue/plc_type.hpp"

namespace kodrun::target::fixture {

inline std::shared_ptr<catalogue::PLCTask> Task(const std::string& name, int priority) {
    auto task = std::make_shared<catalogue::PLCTask>();
    task->Name = name;
    task->Description = name + " task";
    task->Priority = priority;
    task->Cycle = "10ms";
    task->Programs.push_back(
        std::make_shared<catalogue::PLCProgram>(catalogue::PLCProgram{"P_" + name, "", "ST"}));
    return task;
}

// Two applications, listed B before A; three tasks in the task list, one per application list.
inline catalogue::PLCDefinition Definition() {
    catalogue::PLCDefinition definition;
    catalogue::PLCGeneral& general = definition.General;
    general.Platform = "CODESYS";
    general.Name = "PLC1";
    general.Applications = {{"AppB", ""}, {"AppA", ""}};
    general.IP = "10.0.0.2";
    general.Subnet = "255.255.255.0";
    general.Gateway = "10.0.0.1";
    general.Port = 11740;
    general.PLCType = "DemoControl S";
    general.Protocol = "Modbus";
    general.LibraryName = "NorvikLib";
    general.LibraryVendor = "Maker";
    // The leading V and the suffix give version cleaning something to remove: "3.5.19" is what
    // should remain.
    general.LibraryVersion = "V3.5.19-beta";
    auto a = Task("A", 1);
    auto b = Task("B", 2);
    // The application lists share their task objects with this list. The Modbus task is in none of
    // them, so counting here gives 3 and counting over the lists gives 2.
    definition.Tasks = {a, b, Task("Modbus", 5)};
    definition.PLCTaskLists = {{"AppB", {b}}, {"AppA", {a}}};
    return definition;
}

inline std::filesystem::path StandIn() {
    return std::filesystem::path(KODRUN_BINARY_DIR) / "kodrunx-codesys-sim";
}

inline catalogue::PLC Plc() {
    catalogue::PLC plc;
    plc.Name = "DemoControl S";
    plc.Template = "DemoControlS.project";
    plc.CodesysPath = StandIn().string();
    plc.CodesysProfile = "Sim Profile";
    plc.PersistenceMode = "PersistenceList";
    return plc;
}

}  // namespace kodrun::target::fixture
